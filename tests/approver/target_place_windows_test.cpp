// Whether a file tool's target lies inside its folder, on real Windows files: ".." taken by the
// text as Windows takes it, names matched in the disk's own letter case, paths not there yet
// judged by their nearest existing parent, and the paths Windows reads against some current
// drive or folder unknown.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "approver/target_place.hpp"
#include "common/temp_folder.hpp"
#include "support/path_text.hpp"

namespace kelo::approver {
namespace {

namespace fs = std::filesystem;

TEST(TargetPlaceOnWindows, ATargetLiesWhereWindowsWouldTakeIt) {
  test::TempFolder folder;
  fs::create_directories(folder / "proj" / "sub");
  fs::create_directories(folder / "outside");
  test::write_file(folder / "proj" / "notes.md", "notes");
  test::write_file(folder / "outside" / "id_rsa", "key");
  const std::string root = utf8_of(folder.path());
  const std::string proj = root + "\\proj";
  std::string shouted = proj;
  for (auto& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  const std::pair<std::string, std::optional<bool>> cases[] = {
      {"notes.md", true},
      {proj + "\\notes.md", true},
      {"sub\\..\\notes.md", true},
      {"new\\deeper\\file.txt", true},
      {shouted + "\\NOTES.MD", true},
      {"..\\outside\\id_rsa", false},
      {root + "\\outside\\id_rsa", false},
      {"sub\\..\\..\\outside\\new.txt", false},
      {"C:\\Windows\\win.ini", false},
      {"\\Windows\\System32\\config\\SAM", std::nullopt},
      {"/Users/Public/x", std::nullopt},
      {"C:notes.md", std::nullopt},
      {root + "/proj/notes.md", std::nullopt},
  };
  for (const auto& [target, inside] : cases) {
    EXPECT_EQ(target_inside_cwd("Read", Json{{"file_path", target}}, proj), inside) << target;
  }
  EXPECT_EQ(target_inside_cwd("Glob", Json{{"pattern", "**\\*.md"}}, proj), true);
  EXPECT_EQ(target_inside_cwd("Grep", Json{{"pattern", "key"}, {"path", "..\\outside"}}, proj),
            false);
}

}  // namespace
}  // namespace kelo::approver
