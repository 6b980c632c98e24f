// The Kelo home on POSIX: an environment that is not UTF-8, the modes of the home and the
// process-id file, a home another user owns, and a runtime file that is a broken link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "common/scoped_env.hpp"
#include "common/temp_folder.hpp"
#include "worker/home.hpp"
#include "worker/runtime_paths.hpp"

namespace kelo::worker {
namespace {

namespace fs = std::filesystem;

using kelo::test::ScopedEnv;

TEST(KeloHome, AKeloHomeThatIsNotUtf8IsTreatedAsUnset) {
  ScopedEnv home("HOME", "/home/ada");
  ScopedEnv kelo("KELO_HOME", "/bad\xFF");
  EXPECT_EQ(kelo_home(), fs::path("/home/ada/.kelo"));
}

TEST(PidFile, TheHomeItCreatesAndTheFileArePrivate) {
  test::TempFolder folder;
  const auto home = folder / "nested" / "home";
  ScopedEnv kelo("KELO_HOME", home.c_str());
  write_pid_file(4321);
  EXPECT_EQ(fs::status(home).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(home / "app-worker.pid").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

unsigned mode_of(const fs::path& path) {
  struct stat facts {};
  EXPECT_EQ(::stat(path.c_str(), &facts), 0) << path;
  return facts.st_mode & 07777;
}

TEST(KeloHome, AtStartAHomeOfThisUserIsClosedToOthersWhateverItsMode) {
  test::TempFolder folder;
  const auto home = folder / "home";
  ScopedEnv kelo("KELO_HOME", home.c_str());
  // Not there yet: nothing is created.
  EXPECT_TRUE(make_home_private());
  EXPECT_FALSE(fs::exists(home));

  fs::create_directory(home);
  for (const unsigned mode : {0755u, 0777u, 0750u, 0500u, 0700u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(home.c_str(), mode), 0);
    EXPECT_TRUE(make_home_private());
    EXPECT_EQ(mode_of(home), 0700u);
  }
  // Through a link, the folder it leads to.
  ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
  fs::create_directory_symlink(home, folder / "link");
  ScopedEnv linked("KELO_HOME", (folder / "link").c_str());
  EXPECT_TRUE(make_home_private());
  EXPECT_EQ(mode_of(home), 0700u);
}

TEST(KeloHome, AHomeAnotherUserOwnsStopsTheStartAndIsLeftAlone) {
  test::TempFolder folder;
  fs::path home = "/";  // root's, for a test run by anyone else
  if (::geteuid() == 0) {
    home = folder / "theirs";
    fs::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
  }
  const unsigned before = mode_of(home);
  ScopedEnv kelo("KELO_HOME", home.c_str());
  EXPECT_EQ(make_home_private(),
            std::unexpected("Kelo's folder " + home.string() +
                            " belongs to another user, who could read or change what Kelo keeps "
                            "there. Make the folder yours again (or remove it), then start Kelo "
                            "again."));
  EXPECT_EQ(mode_of(home), before);
}

TEST(PidFile, ClosesAHomeTheWorkerLeftOpenAndReplacesAnOpenFileWithAPrivateOne) {
  test::TempFolder folder;
  ScopedEnv kelo("KELO_HOME", folder.path().c_str());
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  test::write_file(folder / "app-worker.pid", "1");
  ASSERT_EQ(::chmod((folder / "app-worker.pid").c_str(), 0644), 0);
  write_pid_file(77);
  EXPECT_EQ(mode_of(folder.path()), 0700u);
  EXPECT_EQ(mode_of(folder / "app-worker.pid"), 0600u);
  EXPECT_EQ(read_pid_file().pid, 77u);
}

// Windows refuses to rename over a file a reader holds open ("Access denied" under Wine, even
// when the reader shares deletion), so there the file is replaced only between reads.
TEST(PidFile, IsReplacedWholeNeverRewrittenInPlace) {
  test::TempFolder folder;
  ScopedEnv kelo("KELO_HOME", folder.path().c_str());
  write_pid_file(1);
  // A reader that opened the file before the next write still reads the old file whole.
  std::ifstream earlier(pid_file_path(), std::ios::binary);
  write_pid_file(987654);
  std::string seen;
  std::getline(earlier, seen);
  EXPECT_EQ(seen, "1");
  EXPECT_EQ(read_pid_file().pid, 987654u);
}

TEST(WorkerRuntime, ARuntimeFileThatIsABrokenLinkCountsAsMissing) {
  test::TempFolder resources;
  test::write_file(resources / "runtime/node", "");
  // A link that resolves nowhere counts as missing.
  fs::create_symlink(resources / "nowhere.mjs", resources / "runtime/worker.mjs");
  EXPECT_EQ(locate_runtime(resources.path()).error(), missing_script_message);
}

}  // namespace
}  // namespace kelo::worker
