// Installing on Windows: the installer is downloaded into a staging folder of this user's own,
// says which release it is through its signature's trusted comment, and is started through the
// shell to install silently and start Kelo again, this program ending at once so the installer can
// replace it. The hand-over runs in a
// child, whose "installer" is a copy of this test program running one test of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "common/eventually.hpp"
#include "common/run_sync.hpp"
#include "common/scoped_env.hpp"
#include "common/temp_folder.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "support/path_text.hpp"
#include "update/bundle_install.hpp"

namespace kelo::update {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view returned = "kelo-test: the hand-over returned";

std::unique_ptr<StagedInstall> staged() {
  auto layout = InstallLayout::of_running_program();
  EXPECT_TRUE(layout) << layout.error();
  auto install = StagedInstall::prepare(*layout);
  EXPECT_TRUE(install) << install.error();
  return install ? std::move(*install) : nullptr;
}

TEST(InstallerHandOver, StagesTheInstallerInAFolderOfItsOwnAndSweepsLeftovers) {
  const auto first = staged();
  ASSERT_TRUE(first);
  const auto folder = first->package().parent_path();
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(first->package().filename(), "kelo-setup.exe");  // the default kind, nsis
  EXPECT_TRUE(folder.filename().string().starts_with("kelo-update-"));
  test::write_file(first->package(), "an installer left behind");
  first->clean_up();
  EXPECT_FALSE(fs::exists(folder));

  // One the program could not remove (it ended while the installer ran) goes at the next update.
  const auto leftover = folder.parent_path() / "kelo-update-left-behind";
  fs::create_directory(leftover);
  test::write_file(leftover / "kelo-setup.exe", "x");
  const auto next = staged();
  ASSERT_TRUE(next);
  EXPECT_FALSE(fs::exists(leftover));
}

TEST(InstallerHandOver, TheSignaturesTrustedCommentSaysWhichReleaseItIs) {
  const auto install = staged();
  ASSERT_TRUE(install);
  Runtime runtime(1, 1);
  const auto said =
      test::run_sync(runtime, install->unpack(R"({"version":"0.2.0","target":"windows",)"
                                              R"("arch":"x86_64"})"));
  ASSERT_TRUE(said) << said.error();
  EXPECT_EQ(said->version.text(), "0.2.0");
  EXPECT_EQ(said->target, "windows");
  EXPECT_EQ(said->arch, "x86_64");
  // minisign's own comment names no release.
  const auto unsaid =
      test::run_sync(runtime, install->unpack("timestamp:1767225600\tfile:kelo-setup.exe\thashed"));
  ASSERT_FALSE(unsaid);
  EXPECT_EQ(unsaid.error(),
            "the installer's signature does not say which release it is: it is not a JSON object");
}

// The child: stages a copy of this program as the installer and hands over to it.
TEST(InstallerHandOver, DISABLED_HandingOverChild) {
  const auto install = staged();
  ASSERT_TRUE(install);
  fs::copy_file(platform::running_executable(), install->package());
  const auto outcome = install->swap_in();
  std::printf("\n%s: %s\n", returned.data(), outcome ? "" : outcome.error().c_str());
}

// The "installer": writes down that it ran, and with which arguments.
TEST(InstallerHandOver, DISABLED_FakeInstaller) {
  const char* record = std::getenv("KELO_TEST_INSTALLER_RAN");
  ASSERT_NE(record, nullptr);
  std::string said = "ran";
  const auto arguments = ::testing::internal::GetArgvs();
  for (std::size_t i = 1; i < arguments.size(); ++i) said += " " + arguments[i];
  test::write_file(path_from_utf8(record), said);
}

TEST(InstallerHandOver, StartsTheInstallerAndEndsAtOnceWithExitCodeZero) {
  test::TempFolder folder;
  const auto record = folder / "installer-ran";
  test::ScopedEnv ran("KELO_TEST_INSTALLER_RAN", utf8_of(record).c_str());
  // The installer's test is chosen through the environment; its arguments are the installer's.
  test::ScopedEnv filter("GTEST_FILTER", "InstallerHandOver.DISABLED_FakeInstaller");
  test::ScopedEnv disabled("GTEST_ALSO_RUN_DISABLED_TESTS", "1");
  Runtime runtime(1, 1);
  const auto child = test::run_sync(
      runtime, platform::run_captured({utf8_of(platform::running_executable()),
                                       "--gtest_filter=InstallerHandOver.DISABLED_HandingOverChild",
                                       "--gtest_also_run_disabled_tests"}));
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(child->status.code, 0) << child->out << child->err;
  EXPECT_EQ(child->out.find(returned), std::string::npos) << child->out;
  kelo::test::eventually([&] { return fs::exists(record); });
  // Silent, and Kelo started again once it is done.
  EXPECT_EQ(fs::exists(record) ? test::read_file(record) : "(not run)", "ran /S /RELAUNCH");
}

}  // namespace
}  // namespace kelo::update
