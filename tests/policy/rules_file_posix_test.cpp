// The rules file's mode on disk: this user's alone, whatever was there before.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/temp_folder.hpp"
#include "policy/rules_file.hpp"

namespace kelo::policy {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempFolder;
using test::write_file;

TEST(RulesFile, IsSavedPrivateWhateverTheOldFileOrALeftoverTemporaryFileAllowed) {
  TempFolder folder;
  const auto file = folder / "policy.json";
  write_file(file, "{}");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  // A temporary file an interrupted save left behind, open to everyone.
  write_file(temporary_rules_path(file), "stale");
  ASSERT_EQ(::chmod(temporary_rules_path(file).c_str(), 0666), 0);
  ASSERT_TRUE(save_rules(file, Json({{"browser", true}})));
  struct stat saved {};
  ASSERT_EQ(::stat(file.c_str(), &saved), 0);
  EXPECT_EQ(saved.st_mode & 07777, 0600u);
  EXPECT_EQ(read_file(file), "{\n  \"browser\": true\n}");
  EXPECT_FALSE(fs::exists(temporary_rules_path(file)));
}

}  // namespace
}  // namespace kelo::policy
