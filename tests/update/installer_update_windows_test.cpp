// The update path with the real installer, from the check to the hand-over. Run by
// tests/package/windows/installer-test, which installs release N from its installer, signs the
// installer of N+1 with a throwaway key (scripts/release-windows), serves both the release
// description and the installer from a loopback server, and afterwards checks what the installer
// did. Each case runs the update task in a child, as the program runs it; the page's side is the
// recording shell.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <cstdio>
#include <mutex>

#include "common/recording_shell.hpp"
#include "common/run_sync.hpp"
#include "common/scoped_env.hpp"
#include "common/temp_folder.hpp"
#include "manual_clock.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "support/json.hpp"
#include "support/path_text.hpp"
#include "update/update_task.hpp"

namespace kelo::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view refused = "kelo-test: refused: ";
constexpr std::string_view child_test = "InstallerUpdate.DISABLED_UpdateChild";

// What the installer test gives: the server's root folder and address, the release it made there
// (release/latest.json, the installer, its signature and one by another key), the update key and
// the installed version.
struct Given {
  fs::path root;
  std::string base_url;
  std::string public_key;
  std::string current_version;
};

std::optional<Given> given() {
  const auto root = platform::environment_text("KELO_TEST_UPDATE_ROOT");
  const auto base_url = platform::environment_text("KELO_TEST_UPDATE_BASE_URL");
  const auto key = platform::environment_text("KELO_TEST_UPDATE_PUBLIC_KEY");
  const auto current = platform::environment_text("KELO_TEST_UPDATE_CURRENT_VERSION");
  if (!root || !base_url || !key || !current) return std::nullopt;
  return Given{path_from_utf8(*root), *base_url, *key, *current};
}

constexpr auto not_given =
    "tests/package/windows/installer-test runs this with the installers it builds and signs";

// The release description the server answers with for this program's version.
fs::path endpoint_file(const Given& given) {
  return given.root / "download" / "update" / "windows" / "x86_64" / given.current_version;
}

Json made_release(const Given& given) {
  return Json::parse(test::read_file(given.root / "release" / "latest.json"));
}

// Runs the child against the release description `release`; its standard output.
std::string update_in_child(const Given& given, const Json& release) {
  test::write_file(endpoint_file(given), compact(release));
  Runtime runtime(1, 1);
  const auto child =
      test::run_sync(runtime, platform::run_captured({utf8_of(platform::running_executable()),
                                                      "--gtest_filter=" + std::string(child_test),
                                                      "--gtest_also_run_disabled_tests"}));
  EXPECT_TRUE(child) << child.error();
  if (!child) return {};
  // Handing over and refusing both end the child with code 0.
  EXPECT_EQ(child->status.code, 0) << child->out << child->err;
  return child->out;
}

// The child: one round of the update task with the given settings. A hand-over ends this
// process there; a refusal shows as the task's wait for the next attempt.
TEST(InstallerUpdate, DISABLED_UpdateChild) {
  const auto settings_given = given();
  ASSERT_TRUE(settings_given);
  UpdaterSettings settings{endpoint_pattern(settings_given->base_url), settings_given->public_key,
                           UpdateTarget{}, InstallLayout::of_running_program()};
  settings.target.current_version = settings_given->current_version;
  Runtime runtime(1, 1);
  Updater updater(std::move(settings), runtime);
  WaitingUpdate waiting;
  test::RecordingShell shell;
  test::ManualClock clock;
  std::mutex mutex;
  std::vector<std::string> lines;
  auto task = asio::co_spawn(runtime.executor(),
                             run_update_task({updater,
                                              waiting,
                                              shell,
                                              clock,
                                              [&](std::string_view line) {
                                                std::lock_guard lock(mutex);
                                                lines.emplace_back(line);
                                              },
                                              {}}),
                             asio::use_future);
  ASSERT_TRUE(clock.wait_for_sleeps(1));
  clock.release();
  ASSERT_TRUE(clock.wait_for_sleeps(2, 300s)) << "the update neither handed over nor failed";
  std::lock_guard lock(mutex);
  for (const auto& line : lines) std::printf("\n%s%s\n", refused.data(), line.c_str());
  std::fflush(stdout);
}

TEST(InstallerUpdate, RefusesATamperedInstallerOrOneSignedWithAnotherKey) {
  const auto settings_given = given();
  if (!settings_given) GTEST_SKIP() << not_given;
  const auto release = made_release(*settings_given);
  const auto folder = settings_given->root / "release";
  const auto name = "Kelo-" + release.at("version").get<std::string>() + "-setup.exe";
  // The installer with one byte changed, under its own name, beside the real one.
  auto bytes = test::read_file(folder / name);
  bytes[bytes.size() / 2] ^= 0x01;
  test::write_file(folder / ("tampered-" + name), bytes);
  // The same installer signed, with the same trusted comment, by a key that is not the update
  // key: the base64 of its signature file.
  const auto other_signature = test::read_file(folder / (name + ".other-key.signature"));

  struct Case {
    const char* what;
    std::function<void(Json& entry)> change;
    std::string failure;
  };
  const std::vector<Case> cases{
      {"tampered",
       [&](Json& entry) { entry["url"] = settings_given->base_url + "/release/tampered-" + name; },
       "the package's signature does not match its content"},
      {"another key", [&](Json& entry) { entry["signature"] = other_signature; },
       "the package was signed with key "},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    auto changed = release;
    each.change(changed["platforms"]["windows-x86_64-nsis"]);
    const auto out = update_in_child(*settings_given, changed);
    EXPECT_NE(out.find(std::string(refused) + "update check failed: " + each.failure),
              std::string::npos)
        << out;
  }
}

TEST(InstallerUpdate, HandsOverToTheSignedInstaller) {
  const auto settings_given = given();
  if (!settings_given) GTEST_SKIP() << not_given;
  const auto out = update_in_child(*settings_given, made_release(*settings_given));
  // The child ended at the hand-over: it neither failed nor finished its test. What the
  // installer then did, the installer test checks once it is done.
  EXPECT_EQ(out.find(refused), std::string::npos) << out;
  EXPECT_EQ(out.find("[       OK ] " + std::string(child_test)), std::string::npos) << out;
}

}  // namespace
}  // namespace kelo::update
