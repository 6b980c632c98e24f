// The Kelo home, the worker's process-id file in it, and where the bundled runtime is looked for.
#include <gtest/gtest.h>

#include "common/scoped_env.hpp"
#include "common/temp_folder.hpp"
#include "support/build_system.hpp"
#include "worker/home.hpp"
#include "worker/runtime_paths.hpp"

namespace kelo::worker {
namespace {

namespace fs = std::filesystem;

using kelo::test::ScopedEnv;

TEST(KeloHome, FollowsKeloHomeThenHomeThenTheCurrentFolder) {
  {
    ScopedEnv home("HOME", "/home/ada");
    ScopedEnv kelo("KELO_HOME", "/data/kelo/./x");
    EXPECT_EQ(kelo_home(), fs::path("/data/kelo/./x"));  // as given, not normalised
  }
  {
    ScopedEnv home("HOME", "/home/ada");
    ScopedEnv kelo("KELO_HOME", nullptr);
    // HOME gets ".kelo" appended, while KELO_HOME above is itself the folder.
    EXPECT_EQ(kelo_home(), fs::path("/home/ada/.kelo"));
  }
  {
    ScopedEnv home("HOME", nullptr);
    ScopedEnv kelo("KELO_HOME", nullptr);
    // With neither variable the path is relative, so it depends on the process's current folder.
    EXPECT_EQ(kelo_home(), fs::path(".kelo"));
  }
}

TEST(PidFile, ReadsTrimmedUnsignedDecimalsOnly) {
  // 4294967295 is the largest 32-bit unsigned value; one more must give no value rather than wrap
  // to 0. The whole trimmed text has to be digits, so "12ab" does not yield 12, and a space is
  // accepted only at the ends.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"1234", 1234u},
      {"  1234 \n", 1234u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"-5", std::nullopt},
      {"12ab", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"1 2", std::nullopt},
  };
  // The quotes make blanks and the empty text visible in a failure message.
  for (const auto& [text, pid] : cases) EXPECT_EQ(parse_pid(text), pid) << '"' << text << '"';
}

TEST(PidFile, IsWrittenIntoAHomeItCreatesAndDeletedQuietly) {
  test::TempFolder folder;
  const auto home = folder / "nested" / "home";
  ScopedEnv kelo("KELO_HOME", home.string().c_str());

  // Neither folder level exists yet: reading reports an unreadable file, and the write that
  // follows has to create both levels.
  EXPECT_FALSE(read_pid_file().readable);
  write_pid_file(4321);
  EXPECT_EQ(test::read_file(home / "app-worker.pid"), "4321");  // digits only, no line break
  EXPECT_EQ(read_pid_file().pid, 4321u);
  delete_pid_file();
  EXPECT_FALSE(fs::exists(home / "app-worker.pid"));
  delete_pid_file();  // nothing to delete: still quiet
}

TEST(PidFile, IsReplacedByTheNextWriteAndSaysWhenItWasWritten) {
  test::TempFolder folder;
  ScopedEnv kelo("KELO_HOME", folder.path().string().c_str());
  write_pid_file(1);
  // The two numbers differ in length and digits, so a write that appended would read back as
  // 1987654 and fail.
  write_pid_file(987654);
  EXPECT_EQ(read_pid_file().pid, 987654u);
  const auto written = read_pid_file().written;
  ASSERT_TRUE(written);
  // The absolute difference accepts a file time slightly ahead of the system clock as well as
  // behind it.
  EXPECT_LT(std::chrono::abs(std::chrono::system_clock::now() - *written), std::chrono::minutes(1));
}

TEST(WorkerRuntime, ChecksTheRuntimeBeforeTheScript) {
  const auto node = "runtime/node" + std::string(program_suffix);
  test::TempFolder resources;
  // With both files missing, the error names the runtime, and adding the script alone does not
  // change that. The script is reported only once the runtime is there.
  EXPECT_EQ(locate_runtime(resources.path()).error(), missing_node_message);

  test::write_file(resources / "runtime/worker.mjs", "");
  EXPECT_EQ(locate_runtime(resources.path()).error(), missing_node_message);

  // Empty files are enough here, as the lookup succeeds below without any content in them.
  test::write_file(resources / node, "");
  fs::remove(resources / "runtime/worker.mjs");
  EXPECT_EQ(locate_runtime(resources.path()).error(), missing_script_message);

  test::write_file(resources / "runtime/worker.mjs", "");
  const auto paths = locate_runtime(resources.path());
  // Stops the test on failure, because the next lines dereference the result.
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->node, resources / node);
  EXPECT_EQ(paths->script, resources / "runtime/worker.mjs");
}

}  // namespace
}  // namespace kelo::worker
