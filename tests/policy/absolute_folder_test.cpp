// A rule's working folder must be absolute as the system writes it: "/" on Linux; a drive or a
// share on Windows.
#include <gtest/gtest.h>

#include "policy/name_rules.hpp"
#include "support/build_system.hpp"

namespace kelo::policy {
namespace {

TEST(AbsoluteFolder, EachSystemByItsOwnForms) {
  struct Case {
    const char* folder;
    bool on_linux;
    bool on_windows;
  };
  const Case cases[] = {
      {"/home/ana/project", true, false},
      {"/", true, false},
      {R"(C:\Users\ana\project)", false, true},
      {"d:/work", false, true},
      {R"(\\server\share\project)", false, true},
      {"C:", false, false},  // the drive's current folder, not a folder named absolutely
      {R"(C:project)", false, false},
      {R"(\project)", false, false},  // the current drive's root
      {R"(\\)", false, false},
      {"relative/folder", false, false},
      {"~/project", false, false},
      {"", false, false},
  };
  for (const auto& [folder, on_linux, on_windows] : cases) {
    EXPECT_EQ(is_absolute_folder(folder, "linux"), on_linux) << folder;
    EXPECT_EQ(is_absolute_folder(folder, "windows"), on_windows) << folder;
  }
  // This build asks with its own system's rule.
  EXPECT_EQ(is_root_folder(R"(C:\Users\ana)"), build_system == "windows");
  EXPECT_EQ(is_root_folder("/home/ana"), build_system == "linux");
}

}  // namespace
}  // namespace kelo::policy
