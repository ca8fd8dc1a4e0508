#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/files.h"
#include "support/game_fixture.h"
#include "support/work_dir.h"

namespace inkpeek::host {
namespace {

using testing::TempDir;

// "." and ".." are worked out into the directories they stand for, from the root; a name
// without them, or whose dots lead nowhere, is left as it is.
TEST(NamedPathTest, DotsBecomeTheDirectoriesTheyStandFor) {
  TempDir dir;
  dir.WriteFile("GAME/SUB/INNER.TXT", "i");
  const std::string top = std::filesystem::canonical(dir.path()).string();
  const std::string sep(1, kPathSeparator);
  testing::WorkingDir cwd(dir.PathOf("GAME"));
  struct Case {
    std::string name;
    std::string named;
  };
  const Case cases[] = {
      {dir.PathOf("GAME/SUB/.."), top + sep + "GAME"},
      {dir.PathOf("GAME/./SUB/INNER.TXT"), top + sep + "GAME" + sep + "SUB" + sep + "INNER.TXT"},
      {dir.path() + "/GAME\\SUB\\..\\..", top},
      {".", top + sep + "GAME"},
      {"./SUB/INNER.TXT", top + sep + "GAME" + sep + "SUB/INNER.TXT"},  // the rest as written
      {"SUB/INNER.TXT", "SUB/INNER.TXT"},
      {dir.PathOf("GAME/SUB"), dir.PathOf("GAME/SUB")},
#ifndef _WIN32
      // Windows takes ".." from the name alone, as it opens names; the other hosts ask the
      // directory.
      {"GONE/..", "GONE/.."},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(NamedPath(c.name), c.named) << c.name;
}

#ifndef _WIN32
// Past a symbolic link ".." is the directory the system lists there: the link's target's
// parent, by its real name.
TEST(NamedPathTest, DotsPastALinkNameTheDirectoryListed) {
  TempDir dir;
  dir.WriteFile("REAL/GAME/A.TXT", "a");
  std::filesystem::create_directory_symlink(dir.PathOf("REAL/GAME"), dir.PathOf("LINK"));
  const std::string top = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(NamedPath(dir.PathOf("LINK/..")), top + "/REAL");
  EXPECT_EQ(NamedPath(dir.PathOf("link/../GAME/A.TXT")), top + "/REAL/GAME/A.TXT");
}
#endif

}  // namespace
}  // namespace inkpeek::host
