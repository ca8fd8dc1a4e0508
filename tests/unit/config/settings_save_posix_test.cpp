// Saving the settings where the disk, the file system or the permissions refuse it: the sysop
// is told why, the values stay on the screen, and the next Esc tries again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/settings_screen.h"
#include "host/files.h"
#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/session_stage.h"
#include "support/small_fs.h"
#include "support/unprivileged.h"
#include "support/work_dir.h"

namespace inkpeek::testing {
namespace {

namespace fs = std::filesystem;

std::string BoxText(const Screen& s) {
  const std::string row = RowText(s, 12);
  const std::size_t left = row.find('\xBA');
  const std::size_t right = row.rfind('\xBA');
  if (left == std::string::npos || right <= left + 2) return "(no message)";
  return row.substr(left + 2, right - left - 3);
}

std::string FirstLine(const char* file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "(unreadable)";
  std::string line;
  std::getline(in, line, '\r');
  return line;
}

void WriteSethConfig() {
  ConfigLines c;
  c.firstName = "Seth";
  c.gamePaths = {"/srv/lord", "", ""};
  std::ofstream(config::kConfigFileName, std::ios::binary) << MakeConfigText(c);
}

// In the working directory: the first name changed to `name`, then Esc, which fails. With `mend`
// the cause is put right before the second Esc, which saves; without, the second Esc fails as
// well and Q leaves unsaved. What the sysop saw and what the file holds, in words.
std::string SaveThatFails(const std::string& name, const std::function<void()>& mend) {
  ScriptedTerminal term;
  SessionStage app(term);
  config::LoadConfig(app.config);
  term.Add(Keys("f" + name));
  term.Add({kEnter, kEsc, kEnter, kEsc});
  if (!mend) term.Add({kEnter, Key{'q', 0}});
  std::string first, shown, second = "(none)";
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    const std::size_t typed = 1 + name.size() + 2;  // f, the name, Enter and Esc
    if (i == typed) first = BoxText(s);
    if (i == typed + 1) {
      shown = RowText(s, 8, 30, 29 + static_cast<int>(name.size()));
      if (mend) mend();
    }
    if (i == typed + 2) second = BoxText(s);
  };
  config::SettingsScreen(app.kit, app.DirectWriteColours, app.config);
  std::string report = first + " | shown: " + shown + " | then: " + second +
                       " | file: " + FirstLine(config::kConfigFileName);
  if (term.KeysLeft() != 0) report += " [keys left]";
  if (app.kit.SavedWindows() != 0) report += " [a window left open]";
  return report;
}

constexpr const char* kRetry = ". Esc retries, Q leaves unsaved. Press a key!";

TEST(SettingsSaveTest, AFullOrReadOnlyDiskIsToldTheValuesKeptAndEscTriesAgain) {
  {
    SCOPED_TRACE("a full disk, then room again");
    SmallFileSystem disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    WorkingDir cwd(disk.Path());
    WriteSethConfig();
    ASSERT_TRUE(disk.Fill());
    EXPECT_EQ(SaveThatFails("Joe", [&] { fs::remove(disk.Path() + "/.filler"); }),
              std::string("INKPEEK.CFG: write error") + kRetry +
                  " | shown: Joe | then: (none) | file: Joe");
  }
  {
    SCOPED_TRACE("a read-only file system, left");
    SmallFileSystem disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    WorkingDir cwd(disk.Path());
    WriteSethConfig();
    ASSERT_TRUE(disk.MakeReadOnly());
    EXPECT_EQ(SaveThatFails("Joe", {}), std::string("INKPEEK.CFG: permission denied") + kRetry +
                                            " | shown: Joe | then: INKPEEK.CFG: permission denied" +
                                            kRetry + " | file: Seth");
  }
}

TEST(SettingsSaveTest, ADirectoryOrAConfigurationWithoutWritePermissionIsToldAndTriedAgain) {
  struct Case {
    const char* name;
    const char* what;  // the directory "." or the file
    mode_t mode;
  };
  const Case cases[] = {{"a directory without write permission", ".", 0555},
                        {"a read-only INKPEEK.CFG", config::kConfigFileName, 0444}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WorkingDir cwd(dir.path());
    WriteSethConfig();
    // The user's own directory and file: only the mode bits stand in the way.
    for (const char* name : {".", config::kConfigFileName})
      ASSERT_EQ(chown(name, UnprivilegedUid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(c.what, c.mode), 0);
    std::string why;
    const std::optional<std::string> report = AsUnprivileged(
        [&] {
          const mode_t writable = c.mode | 0200;
          const std::string mended = SaveThatFails("Joe", [&] { chmod(c.what, writable); });
          if (chmod(c.what, c.mode) != 0) return mended + " / (no mode)";
          return mended + " / " + SaveThatFails("Ann", {});
        },
        why);
    chmod(dir.path().c_str(), 0755);
    if (!report) GTEST_SKIP() << why;
    const std::string denied = std::string("INKPEEK.CFG: permission denied") + kRetry;
    EXPECT_EQ(*report, denied + " | shown: Joe | then: (none) | file: Joe / " + denied +
                           " | shown: Ann | then: " + denied + " | file: Joe");
  }
}

TEST(SettingsSaveTest, AConfigurationWithAReadErrorLoadsEmptyAndSaysSo) {
  TempDir dir;
  WorkingDir cwd(dir.path());
  // Memory at address 0 is never mapped: reading the link gives a real read error.
  fs::create_symlink("/proc/self/mem", config::kConfigFileName);
  if (host::KindOf(config::kConfigFileName) != host::FileKind::kRegular)
    GTEST_SKIP() << "no /proc/self/mem here";
  config::ProgramConfig config;
  config.FirstName = "kept?";
  EXPECT_EQ(config::LoadConfig(config), host::kDiskReadError);
  EXPECT_EQ(config.FirstName, "");
  fs::remove(config::kConfigFileName);
  WriteSethConfig();
  EXPECT_EQ(config::LoadConfig(config), 0);
  EXPECT_EQ(config.FirstName, "Seth");
}

}  // namespace
}  // namespace inkpeek::testing
