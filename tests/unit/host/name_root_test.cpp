#include "host/name_root.h"

#include <gtest/gtest.h>

#include <string>

namespace inkpeek::host {
namespace {

// Where a typed name starts, on this host: the root on every host; drives, drive-relative
// names and network shares only on Windows, where elsewhere they are names like any other.
TEST(NameRootTest, WhereATypedNameStarts) {
  const struct {
    std::string name;
    std::size_t windows;
    std::size_t posix;
  } cases[] = {
      {"", 0, 0},
      {"DIRT.TXT", 0, 0},
      {"NEWS\\HARVEST.LOG", 0, 0},
      {"/", 1, 1},
      {"\\games\\LORD", 1, 1},
      {"/bbs/lord", 1, 1},
      {"C:\\", 3, 0},
      {"c:/games", 3, 0},
      {"C:", 2, 0},
      {"Z:games\\LORD", 2, 0},
      {"Z:*.TXT", 2, 0},
      {"1:\\x", 0, 0},  // no drive letter
      {"\\\\server\\share\\LORD\\", 15, 1},
      {"\\\\server\\share", 14, 1},
      {"//server/share/LORD", 15, 1},
      {"\\\\server", 8, 1},
      {"\\\\.\\Z:\\games", 7, 1},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    EXPECT_EQ(RootLength(c.name), c.windows) << c.name;
#else
    EXPECT_EQ(RootLength(c.name), c.posix) << c.name;
#endif
  }
#ifdef _WIN32
  EXPECT_TRUE(IsDriveRelativeRoot("C:"));
#else
  EXPECT_FALSE(IsDriveRelativeRoot("C:"));
#endif
  for (const char* other : {"C:\\", "\\", "/", "\\\\server\\share", "C:x", ""})
    EXPECT_FALSE(IsDriveRelativeRoot(other)) << other;
}

// A typed mask's directory part, where the host's listings take one.
TEST(NameRootTest, WhereAMaskBegins) {
  const struct {
    std::string typed;
    std::size_t windows;
  } cases[] = {
      {"*.TXT", 0},       {"Z:*.TXT", 2},  {"Z:\\games\\LORD\\*.TXT", 14},
      {"..\\*.LOG", 3},   {"NEWS/*.*", 5}, {"\\\\server\\share\\MAIL?.DAT", 15},
      {"*\\DIRT.TXT", 0},  // a wildcard in the directory part: all of it is the mask
      {"NEWS\\", 0},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    EXPECT_EQ(MaskStart(c.typed), c.windows) << c.typed;
#else
    EXPECT_EQ(MaskStart(c.typed), 0u) << c.typed;
#endif
  }
}

}  // namespace
}  // namespace inkpeek::host
