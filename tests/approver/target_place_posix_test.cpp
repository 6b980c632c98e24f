// Whether a file tool's target lies inside its folder, on real files: links followed wherever
// they stand, ".." taken both after a link and by its text, and paths not there yet judged by
// their nearest existing parent.
#include <gtest/gtest.h>

#include <filesystem>

#include "approver/target_place.hpp"
#include "common/temp_folder.hpp"

namespace kelo::approver {
namespace {

namespace fs = std::filesystem;

// A project whose "docs" is a link to a folder outside it, as a cloned repository may ship one.
class RealFolders : public ::testing::Test {
 protected:
  RealFolders() {
    fs::create_directories(root / "proj" / "sub");
    fs::create_directories(root / "outside");
    test::write_file(root / "proj" / "notes.md", "notes");
    test::write_file(root / "outside" / "id_rsa", "key");
    fs::create_directory_symlink(root / "outside", root / "proj" / "docs");
    fs::create_directory_symlink("../outside", root / "proj" / "up");
    fs::create_symlink(root / "outside" / "later.txt", root / "proj" / "later");
    fs::create_symlink("loop", root / "proj" / "loop");
    fs::create_directory_symlink(root / "proj", root / "work");
  }

  std::string at(std::string_view name) const { return (root / name).string(); }

  std::optional<bool> inside(const char* tool, const char* member, const std::string& target,
                             const std::string& cwd) const {
    return target_inside_cwd(tool, Json{{member, target}}, cwd);
  }

  test::TempFolder folder;
  fs::path root = fs::canonical(folder.path());
};

TEST_F(RealFolders, ATargetThroughALinkLiesWhereTheLinkLeads) {
  const std::string proj = at("proj");
  const struct {
    const char* tool;
    std::string target;
    std::optional<bool> inside;
  } cases[] = {
      {"Read", at("proj/notes.md"), true},
      {"Read", at("proj/docs/id_rsa"), false},
      {"Read", "docs/id_rsa", false},
      {"Read", at("proj/up/id_rsa"), false},
      // Not there yet: judged by the nearest parent that is.
      {"Write", at("proj/docs/new/key.txt"), false},
      {"Write", "docs/new/key.txt", false},
      {"Write", at("proj/new/deeper/file.txt"), true},
      {"Write", "new.txt", true},
      // A link whose end is not there yet writes where it leads.
      {"Write", at("proj/later"), false},
      {"Edit", "notes.md", true},
      {"MultiEdit", "../outside/id_rsa", false},
      {"Read", at("proj/sub/../notes.md"), true},
      {"Read", at("proj/sub/../../outside/id_rsa"), false},
      // After the link ".." leads out of the project; by the text it stays in: not inside.
      {"Read", at("proj/docs/../notes.md"), false},
      {"Read", at("proj/new/../docs/id_rsa"), false},
      {"Read", at("proj"), true},
      {"Read", at("proj/loop/x"), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inside(c.tool, "file_path", c.target, proj), c.inside) << c.tool << " " << c.target;
  }
  EXPECT_EQ(inside("NotebookEdit", "notebook_path", "docs/n.ipynb", proj), false);
  EXPECT_EQ(inside("NotebookEdit", "notebook_path", "sub/n.ipynb", proj), true);
}

TEST_F(RealFolders, TheFolderItselfIsTakenAtItsRealPlace) {
  const std::string work = at("work");  // a link to proj
  EXPECT_EQ(inside("Read", "file_path", at("work/notes.md"), work), true);
  EXPECT_EQ(inside("Read", "file_path", at("proj/notes.md"), work), true);
  EXPECT_EQ(inside("Read", "file_path", at("work/docs/id_rsa"), work), false);
  // A folder its own ".." puts in two places says nothing.
  EXPECT_EQ(inside("Read", "file_path", "notes.md", at("proj/docs/../proj")), std::nullopt);
  // A folder not there yet is where it would be made.
  EXPECT_EQ(inside("Write", "file_path", "a.txt", at("proj/later-folder")), true);
  EXPECT_EQ(inside("Read", "file_path", at("proj/notes.md"), at("proj/sub")), false);
}

TEST_F(RealFolders, SearchesLieWhereTheirPathLeadsAndPatternsThatLeaveAreUnknown) {
  const std::string proj = at("proj");
  const std::pair<Json, std::optional<bool>> cases[] = {
      {{{"pattern", "**/*.md"}}, true},
      {{{"pattern", "*"}, {"path", "docs"}}, false},
      {{{"pattern", "*"}, {"path", at("proj/sub")}}, true},
      {{{"pattern", "*"}, {"path", ""}}, true},
      {{{"pattern", "../*"}}, std::nullopt},
      {{{"pattern", "/etc/*"}, {"path", "sub"}}, std::nullopt},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(target_inside_cwd("Glob", input, proj), expected) << input.dump();
    EXPECT_EQ(target_inside_cwd("Grep", input, proj), expected) << input.dump();
  }
  EXPECT_EQ(target_inside_cwd("Bash", {{"command", "cat docs/id_rsa"}}, proj), std::nullopt);
}

}  // namespace
}  // namespace kelo::approver
