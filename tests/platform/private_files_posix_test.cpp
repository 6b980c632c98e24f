// Files and folders only this user can reach: a replaced file is private whatever it replaced,
// and the folder for sockets and locks passes over any folder another user owns or may enter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/temp_folder.hpp"
#include "platform/atomic_file.hpp"
#include "platform/local_socket_posix.hpp"
#include "platform/private_folder.hpp"

namespace kelo::platform {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
  struct stat facts {};
  EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
  return facts.st_mode & 07777;
}

TEST(ReplaceFile, MakesEveryFilePrivateWhateverTheModeOfTheOneItReplaces) {
  test::TempFolder folder;
  const auto created = folder / "worker.json";
  ASSERT_TRUE(replace_file(created, "{\"token\":1}"));
  EXPECT_EQ(mode_of(created), 0600u);

  for (const unsigned old_mode : {0644u, 0666u, 0400u, 04755u}) {
    SCOPED_TRACE(old_mode);
    const auto replaced = folder / "app-worker.pid";
    test::write_file(replaced, "old");
    ASSERT_EQ(::chmod(replaced.c_str(), old_mode), 0);
    ASSERT_TRUE(replace_file(replaced, "42"));
    EXPECT_EQ(mode_of(replaced), 0600u);
    EXPECT_EQ(test::read_file(replaced), "42");
  }
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

struct RuntimeFolder : ::testing::Test {
  RuntimeFolder() {
    ::chmod(root.path().c_str(), 0700);
    fs::create_directories(runtime_dir);
    fs::create_directories(temporary);
    fs::create_directories(home);
    ::chmod(runtime_dir.c_str(), 0700);
    places = {runtime_dir, temporary, home};
  }
  test::TempFolder root;
  fs::path runtime_dir = root / "run";
  fs::path temporary = root / "tmp";
  fs::path home = root / "home";
  std::string own_name = "kelo-" + std::to_string(::geteuid());
  RuntimePlaces places;
};

TEST_F(RuntimeFolder, APrivateRuntimeFolderIsUsedAsItIs) {
  EXPECT_EQ(private_runtime_folder(places), runtime_dir);
  EXPECT_EQ(private_runtime_folder(places, "kelo"), runtime_dir / "kelo");
  EXPECT_EQ(mode_of(runtime_dir / "kelo"), 0700u);
}

TEST_F(RuntimeFolder, OneOthersMayEnterIsPassedOverUnchanged) {
  ASSERT_EQ(::chmod(runtime_dir.c_str(), 0755), 0);
  EXPECT_EQ(private_runtime_folder(places), temporary / own_name);
  EXPECT_EQ(mode_of(runtime_dir), 0755u);
  EXPECT_EQ(mode_of(temporary / own_name), 0700u);

  // The same for a subfolder of ours that was opened up.
  ASSERT_EQ(::chmod(runtime_dir.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((runtime_dir / "kelo").c_str(), 0755), 0);
  ::chmod((runtime_dir / "kelo").c_str(), 0755);
  EXPECT_EQ(private_runtime_folder(places, "kelo"), temporary / own_name);
}

TEST_F(RuntimeFolder, ASharedNameTakenBySomeoneElseFallsBackToTheHome) {
  // Another user made /tmp/kelo-<our uid> first.
  const auto taken = temporary / own_name;
  ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
  ASSERT_EQ(::chown(taken.c_str(), ::geteuid() + 4242, ::getegid()), 0);
  places.runtime_dir.reset();
  const auto folder = private_runtime_folder(places);
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, home / ".cache" / own_name);
  EXPECT_EQ(mode_of(*folder), 0700u);

  // A link in its place is not followed either.
  fs::remove(taken);
  fs::create_directory_symlink(runtime_dir, taken);
  EXPECT_EQ(private_runtime_folder(places), home / ".cache" / own_name);

  places.home.reset();
  const auto none = private_runtime_folder(places);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), taken.string() + " is not a private folder of this user");
}

}  // namespace
}  // namespace kelo::platform
