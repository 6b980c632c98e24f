// The update task end to end: a loopback update server, packages signed by the real minisign
// tool, curl and tar, an install tree on disk, the recording shell and an injected clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <asio/use_future.hpp>
#include <future>
#include <mutex>

#include "app/core.hpp"
#include "common/fake_worker.hpp"
#include "common/recording_shell.hpp"
#include "common/run_sync.hpp"
#include "manual_clock.hpp"
#include "update/minisign.hpp"
#include "update/update_commands.hpp"
#include "update/update_task.hpp"
#include "update_fixtures.hpp"

namespace kelo::update {
namespace {

using namespace std::chrono_literals;
using test::base64;

constexpr auto endpoint_path = "/download/update/linux/x86_64/0.1.7";

struct UpdateFlow : ::testing::Test {
  Runtime runtime{1, 1};
  test::TempFolder work;
  test::SigningKey key{runtime};
  test::UpdateServer server{runtime};
  test::FakeInstall install;
  test::RecordingShell shell;
  WaitingUpdate waiting;
  CommandTable commands{runtime};
  test::ManualClock clock;
  std::mutex lines_mutex;
  std::vector<std::string> lines;
  std::optional<Updater> updater;
  BusyCheck busy;
  std::future<void> task;

  UpdateFlow() { add_update_commands(commands, waiting, shell); }

  UpdaterSettings settings() {
    UpdaterSettings settings{endpoint_pattern(server.base_url()), key.public_key_setting(),
                             UpdateTarget{}, install.layout()};
    settings.target.arch = "x86_64";
    settings.target.current_version = "0.1.7";
    return settings;
  }

  // Starts the task; the first check waits for the first release of the clock.
  void start(UpdaterSettings settings) {
    updater.emplace(std::move(settings), runtime);
    UpdateTask update_task{*updater,
                           waiting,
                           shell,
                           clock,
                           [this](std::string_view line) {
                             std::lock_guard lock(lines_mutex);
                             lines.emplace_back(line);
                           },
                           busy};
    const auto before = clock.sleeps().size();
    task = asio::co_spawn(runtime.executor(), run_update_task(std::move(update_task)),
                          asio::use_future);
    ASSERT_TRUE(clock.wait_for_sleeps(before + 1));
  }
  void start() { start(settings()); }

  // Lets the waiting task go and waits until it has finished the round: either it waits
  // again (the answer) or it ended.
  std::optional<std::chrono::seconds> run_round() {
    const auto before = clock.sleeps().size();
    clock.release();
    while (!clock.wait_for_sleeps(before + 1, 50ms)) {
      if (task.wait_for(0ms) == std::future_status::ready) return std::nullopt;
    }
    return clock.sleeps().back();
  }

  std::vector<std::string> logged() {
    std::lock_guard lock(lines_mutex);
    return lines;
  }

  // Serves a release description naming `package` (served at /packages/<name>) signed with
  // `signature`.
  void publish(std::string_view version, const std::filesystem::path& package,
               const std::string& signature_file) {
    const auto path = "/packages/" + package.filename().string();
    server.put(path, test::read_file(package));
    server.put(endpoint_path, compact(Json{{"version", version},
                                           {"pub_date", "2026-12-01T10:00:00Z"},
                                           {"platforms",
                                            {{"linux-x86_64",
                                              {{"url", server.base_url() + path},
                                               {"signature", base64(signature_file)}}}}}}));
  }

  void expect_old_install_untouched() {
    EXPECT_EQ(install.program(), "#!/bin/sh\necho kelo 0.1.7\n");
    EXPECT_EQ(install.resource(), "// worker 0.1.7\n");
    EXPECT_EQ(install.entries(), (std::vector<std::string>{"bin/kelo", "lib/kelo"}));
  }
};

TEST_F(UpdateFlow, ChecksAMinuteAfterLaunchThenEverySixHoursWhileThereIsNothingNewer) {
  server.put(endpoint_path, R"({"version":"0.1.7","url":"http://x/p","signature":"s"})");
  start();
  EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::seconds>{60s}));
  EXPECT_TRUE(server.requested_paths().empty());

  EXPECT_EQ(run_round(), 21'600s);
  EXPECT_EQ(server.requested_paths(), (std::vector<std::string>{endpoint_path}));
  EXPECT_EQ(server.accepted_types(), (std::vector<std::string>{"application/json"}));

  // An older release, and a server that says "No Content", are no update either.
  server.put(endpoint_path, R"({"version":"0.1.7-rc.2","url":"http://x/p","signature":"s"})");
  EXPECT_EQ(run_round(), 21'600s);
  server.put(endpoint_path, "", 204);
  EXPECT_EQ(run_round(), 21'600s);

  EXPECT_EQ(server.requested_paths().size(), 3u);
  EXPECT_TRUE(logged().empty());
  EXPECT_TRUE(shell.events().empty());
  EXPECT_EQ(test::call(commands, "update_waiting"), Reply(nullptr));
  expect_old_install_untouched();
}

TEST_F(UpdateFlow, InstallsANewerReleaseAnnouncesItAndStopsChecking) {
  const auto package = test::make_package(runtime, work.path(), "0.2.0");
  publish("0.2.0", package, key.sign(package, "timestamp:1 file:kelo.tar.gz"));
  // What an install interrupted in an earlier run left behind is cleared on the way.
  std::filesystem::create_directories(install.prefix() / "lib" / ".kelo-update-1" / "tree");
  test::write_file(install.prefix() / "bin" / ".kelo-new-1", "half");
  start();

  EXPECT_EQ(run_round(), std::nullopt);  // the task ended
  task.get();
  EXPECT_TRUE(logged().empty()) << logged().front();
  EXPECT_EQ(install.program(), "#!/bin/sh\necho kelo 0.2.0\n");
  EXPECT_EQ(install.resource(), "// worker 0.2.0\n");
  EXPECT_EQ(install.entries(), (std::vector<std::string>{"bin/kelo", "lib/kelo"}));
  const auto mode = std::filesystem::status(install.prefix() / "bin" / "kelo").permissions();
  EXPECT_NE(mode & std::filesystem::perms::owner_exec, std::filesystem::perms::none);

  const auto events = shell.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "kelo://update-ready");
  EXPECT_EQ(events[0].text, "\"0.2.0\"");
  EXPECT_EQ(test::call(commands, "update_waiting"), Reply("0.2.0"));
  EXPECT_EQ(server.requested_paths(),
            (std::vector<std::string>{endpoint_path, "/packages/kelo.tar.gz"}));
  EXPECT_EQ(server.accepted_types(),
            (std::vector<std::string>{"application/json", "application/octet-stream"}));
  EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::seconds>{60s}));

  EXPECT_TRUE(shell.panel_operations().empty());
  EXPECT_EQ(test::call(commands, "restart_to_update"), Reply(nullptr));
  EXPECT_EQ(shell.panel_operations(), (std::vector<std::string>{"restart"}));
}

// Putting a release in place ends the program on Windows and swaps its bundle here: it waits
// while a consent request waits for its answer or a model pull runs, looking again every minute.
TEST_F(UpdateFlow, InstallsOnlyOnceNoConsentRequestWaitsAndNoModelPullRuns) {
  const auto approvals = std::make_shared<approver::PendingApprovals>();
  const auto pulls = std::make_shared<models::RunningPulls>();
  busy = busy_for_update(approvals, pulls);
  const auto package = test::make_package(runtime, work.path(), "0.2.0");
  publish("0.2.0", package, key.sign(package, "timestamp:1"));
  auto [slot, answer] = make_one_shot<approver::Answer>();
  test::run_sync(runtime, approvals->insert("a1", "t1", std::move(slot)));
  start();

  // Checked, downloaded and verified, then held back while the request waits.
  EXPECT_EQ(run_round(), 60s);
  EXPECT_EQ(run_round(), 60s);
  const auto untouched = [&] {
    EXPECT_EQ(install.program(), "#!/bin/sh\necho kelo 0.1.7\n");
    EXPECT_EQ(install.resource(), "// worker 0.1.7\n");
  };
  untouched();
  EXPECT_TRUE(shell.events().empty());

  // The person answers; meanwhile a model pull has started.
  auto taken = test::run_sync(runtime, approvals->take("a1"));
  ASSERT_TRUE(taken);
  taken->send(approver::Answer{.allow = true});
  auto child = platform::ChildProcess::spawn(
      runtime.executor(), {test::node_executable().string(), "-e", "setInterval(() => {}, 1000)"},
      {.input = platform::Input::piped});
  ASSERT_TRUE(child) << child.error();
  const auto pull = pulls->add("llama3.2:1b", *child);
  EXPECT_EQ(run_round(), 60s);
  untouched();

  // The pull is over: the release goes in at the next look, and no further check is made.
  pulls->remove(pull);
  (*child)->kill();
  test::run_sync(runtime, (*child)->wait());
  EXPECT_EQ(run_round(), std::nullopt);
  task.get();
  EXPECT_TRUE(logged().empty()) << logged().front();
  EXPECT_EQ(install.program(), "#!/bin/sh\necho kelo 0.2.0\n");
  EXPECT_EQ(install.entries(), (std::vector<std::string>{"bin/kelo", "lib/kelo"}));
  EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::seconds>{60s, 60s, 60s, 60s}));
  ASSERT_EQ(shell.events().size(), 1u);
  EXPECT_EQ(shell.events()[0].name, "kelo://update-ready");
  // The package was fetched once, whatever the waiting.
  EXPECT_EQ(server.requested_paths(),
            (std::vector<std::string>{endpoint_path, "/packages/kelo.tar.gz"}));
}

TEST_F(UpdateFlow, EachFailedAttemptWritesOneLineInstallsNothingAndRetriesInSixHours) {
  const auto package = test::make_package(runtime, work.path(), "0.2.0");
  const auto signature = key.sign(package, "timestamp:1");
  test::SigningKey other(runtime);
  const auto other_id =
      minisign::key_id_text(minisign::decode_public_key(other.public_key_setting())->key_id);
  const auto our_id =
      minisign::key_id_text(minisign::decode_public_key(key.public_key_setting())->key_id);
  const auto tampered = work / "tampered.tar.gz";
  test::write_file(tampered, test::read_file(package) + "tail");
  const auto garbage = work / "garbage.tar.gz";
  test::write_file(garbage, "not a tarball");
  const auto no_program = work / "no-program.tar.gz";
  std::filesystem::create_directories(work / "half" / "lib" / "kelo");
  test::write_file(work / "half" / "lib" / "kelo" / "x", "x");
  test::run_tool(runtime,
                 {"tar", "-czf", no_program.string(), "-C", (work / "half").string(), "lib"});
  const auto description = [&](Json changes) {
    Json release{{"version", "0.2.0"},
                 {"url", server.base_url() + "/packages/kelo.tar.gz"},
                 {"signature", base64(signature)}};
    release.merge_patch(changes);
    return compact(release);
  };
  // Signed packages that are not what the description says they are.
  const auto older = test::make_package(runtime, work.path(), "0.1.5", "older.tar.gz");
  const auto other_arch =
      test::make_package(runtime, work.path(), "0.2.0", "arm.tar.gz", "aarch64");
  const auto unstated =
      test::make_package(runtime, work.path(), "0.2.0", "unstated.tar.gz", "x86_64",
                         [](const std::filesystem::path& tree) {
                           std::filesystem::remove(tree / "lib" / "kelo" / "release.json");
                         });
  // And signed packages with entries aimed outside the staging folder.
  const auto outside = work / "outside";
  std::filesystem::create_directories(outside);
  const auto absolute = test::add_hostile_entry(runtime, package, "absolute", outside / "abs");
  const auto parent = test::add_hostile_entry(runtime, package, "parent", outside / "up");
  const auto link = test::add_hostile_entry(runtime, package, "link", outside);
  const auto through = test::add_hostile_entry(runtime, package, "through", outside);

  std::string signature_lines = signature;
  const auto third_line = signature_lines.find("\ntrusted comment: timestamp:1\n");
  signature_lines.replace(third_line, std::string("\ntrusted comment: timestamp:1").size(),
                          "\ntrusted comment: timestamp:2");

  struct Round {
    std::string name;
    std::function<void()> serve;
    std::string line;  // the whole line, or its beginning when it ends in "…"
  };
  const Round rounds[] = {
      {"tampered package", [&] { publish("0.2.0", tampered, signature); },
       "update check failed: the package's signature does not match its content"},
      {"another key", [&] { publish("0.2.0", package, other.sign(package)); },
       "update check failed: the package was signed with key " + other_id +
           ", not with the update key " + our_id},
      {"changed trusted comment", [&] { publish("0.2.0", package, signature_lines); },
       "update check failed: the signature's trusted comment does not verify"},
      {"only another platform",
       [&] {
         server.put(
             endpoint_path,
             R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"https://w","signature":"s"}}})");
       },
       "update check failed: none of the platforms `linux-x86_64-tarball`, `linux-x86_64` were "
       "found in the response `platforms` object"},
      {"no url",
       [&] {
         server.put(endpoint_path, description({{"url", nullptr}}));
       },
       "update check failed: the `url` field was not set on the updater response"},
      {"no signature",
       [&] {
         server.put(endpoint_path, description({{"signature", nullptr}}));
       },
       "update check failed: the `signature` field was not set on the updater response"},
      {"bad pub_date",
       [&] {
         server.put(endpoint_path, description({{"pub_date", "2026-12-01"}}));
       },
       "update check failed: invalid value for `pub_date`: \"2026-12-01\": expected \"T\" "
       "between the date and the time"},
      {"not JSON", [&] { server.put(endpoint_path, "<html>maintenance</html>"); },
       "update check failed: the update server's answer is not JSON"},
      {"server error", [&] { server.put(endpoint_path, "oops", 503); },
       "update check failed: the update server answered with HTTP status 503"},
      {"package missing",
       [&] {
         server.put(endpoint_path,
                    description({{"url", server.base_url() + "/packages/gone.tar.gz"}}));
       },
       "update check failed: could not download " + server.base_url() +
           "/packages/gone.tar.gz: the server answered with HTTP status 404"},
      {"not a web address",
       [&] {
         server.put(endpoint_path, description({{"url", "file:///etc/passwd"}}));
       },
       "update check failed: the package address is not a web address: file:///etc/passwd"},
      {"not a tarball", [&] { publish("0.2.0", garbage, key.sign(garbage)); },
       "update check failed: could not unpack the update: …"},
      {"no program in the package", [&] { publish("0.2.0", no_program, key.sign(no_program)); },
       "update check failed: the update package holds no program at bin/kelo"},
      {"legacy signature", [&] { publish("0.2.0", package, key.sign(package, "", true)); },
       "update check failed: the package's signature is in minisign's legacy form, which "
       "updates do not accept"},
      {"older release labelled new", [&] { publish("0.2.0", older, key.sign(older)); },
       "update check failed: the update package is release 0.1.5, not the 0.2.0 the update "
       "server described"},
      {"another architecture", [&] { publish("0.2.0", other_arch, key.sign(other_arch)); },
       "update check failed: the update package is for linux-aarch64, not for linux-x86_64"},
      {"no release file", [&] { publish("0.2.0", unstated, key.sign(unstated)); },
       "update check failed: the update package does not say which release it is"},
      {"absolute entry", [&] { publish("0.2.0", absolute, key.sign(absolute)); },
       "update check failed: the update package holds an entry outside its folder: " +
           (outside / "abs").string()},
      {"entry climbing out", [&] { publish("0.2.0", parent, key.sign(parent)); },
       "update check failed: the update package holds an entry outside its folder: …"},
      {"link leading out", [&] { publish("0.2.0", link, key.sign(link)); },
       "update check failed: the update package is refused: the link lib/kelo/out leads "
       "outside the package"},
      {"file through a link", [&] { publish("0.2.0", through, key.sign(through)); },
       "update check failed: …"},
  };
  start();
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.name);
    round.serve();
    const auto before = logged().size();
    ASSERT_EQ(run_round(), 21'600s);
    const auto after = logged();
    ASSERT_EQ(after.size(), before + 1);
    if (round.line.ends_with("…")) {
      EXPECT_TRUE(after.back().starts_with(round.line.substr(0, round.line.size() - 3)))
          << after.back();
    } else {
      EXPECT_EQ(after.back(), round.line);
    }
    expect_old_install_untouched();
  }
  EXPECT_TRUE(shell.events().empty());
  EXPECT_EQ(test::call(commands, "update_waiting"), Reply(nullptr));
  // Nothing of the hostile packages was written where they aimed.
  EXPECT_TRUE(std::filesystem::is_empty(outside));

  // The next good release after all that still installs.
  publish("0.2.0", package, signature);
  EXPECT_EQ(run_round(), std::nullopt);
  EXPECT_EQ(install.program(), "#!/bin/sh\necho kelo 0.2.0\n");
  EXPECT_EQ(test::call(commands, "update_waiting"), Reply("0.2.0"));
}

TEST_F(UpdateFlow, FailsBeforeDownloadingWhenItCouldNotInstall) {
  const auto package = test::make_package(runtime, work.path(), "0.2.0");
  publish("0.2.0", package, key.sign(package));
  auto not_installed = settings();
  not_installed.install = std::unexpected(std::string("this copy of Kelo is not installed"));
  auto no_key = settings();
  no_key.public_key = "";
  const std::pair<UpdaterSettings, std::string> cases[] = {
      {not_installed, "update check failed: this copy of Kelo is not installed"},
      {no_key, "update check failed: no update public key is set"},
  };
  for (const auto& [settings, line] : cases) {
    // Each case runs one round of its own task.
    start(settings);
    ASSERT_EQ(run_round(), 21'600s);
    EXPECT_EQ(logged().back(), line);
  }
  for (const auto& path : server.requested_paths()) EXPECT_EQ(path, endpoint_path);
  expect_old_install_untouched();
}

// One folder of an install made read-only for its owner while the object lives.
class ReadOnlyFolder {
 public:
  ReadOnlyFolder(const std::filesystem::path& prefix, std::string_view folder)
      : folder_(prefix / folder) {
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
  }
  ~ReadOnlyFolder() {
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

 private:
  std::filesystem::path folder_;
};

TEST_F(UpdateFlow, ACopyThisUserCannotReplaceLeavesUpdatesToThePackageManager) {
  // Modes don't stop root; run as an ordinary user, e.g. `setpriv --reuid=nobody`.
  if (::geteuid() == 0) GTEST_SKIP() << "root can write any folder";
  const auto package = test::make_package(runtime, work.path(), "0.2.0");
  publish("0.2.0", package, key.sign(package));
  // Each of the folders an install changes, read-only on its own.
  for (const auto* folder : {"bin", "lib", "lib/kelo"}) {
    SCOPED_TRACE(folder);
    const auto before = logged().size();
    {
      ReadOnlyFolder read_only(install.prefix(), folder);
      start();
      EXPECT_EQ(run_round(), std::nullopt);  // the task ended
      task.get();
    }
    const auto after = logged();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back(), "updates for this copy come from the package manager");
    EXPECT_EQ(clock.sleeps().back(), 60s);
  }
  EXPECT_TRUE(server.requested_paths().empty());
  EXPECT_TRUE(shell.events().empty());
  EXPECT_EQ(test::call(commands, "update_waiting"), Reply(nullptr));
  expect_old_install_untouched();

  // Writable again, the same install takes the release.
  start();
  EXPECT_EQ(run_round(), std::nullopt);
  EXPECT_EQ(install.program(), "#!/bin/sh\necho kelo 0.2.0\n");
  EXPECT_EQ(test::call(commands, "update_waiting"), Reply("0.2.0"));
}

TEST(UpdateFlowOffline, AnUnreachableServerIsOneLinePerAttempt) {
  Runtime runtime{1, 1};
  test::FakeInstall install;
  test::RecordingShell shell;
  WaitingUpdate waiting;
  test::ManualClock clock;
  // Port 9 on loopback: nothing listens there, as in the test build's settings.
  UpdaterSettings settings{endpoint_pattern("http://127.0.0.1:9"), "", UpdateTarget{},
                           install.layout()};
  settings.target.current_version = "0.1.7";
  Updater updater(settings, runtime);
  std::vector<std::string> lines;
  std::mutex mutex;
  runtime.spawn(run_update_task({updater,
                                 waiting,
                                 shell,
                                 clock,
                                 [&](std::string_view line) {
                                   std::lock_guard lock(mutex);
                                   lines.emplace_back(line);
                                 },
                                 {}}));
  for (std::size_t round = 1; round <= 2; ++round) {
    ASSERT_TRUE(clock.wait_for_sleeps(round));
    clock.release();
  }
  ASSERT_TRUE(clock.wait_for_sleeps(3));
  std::lock_guard lock(mutex);
  ASSERT_EQ(lines.size(), 2u);
  const auto expected =
      "update check failed: could not fetch http://127.0.0.1:9/download/update/linux/" +
      std::string(build_architecture()) + "/0.1.7: curl: (7) ";
  for (const auto& line : lines) EXPECT_TRUE(line.starts_with(expected)) << line;
  EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::seconds>{60s, 21'600s, 21'600s}));
  EXPECT_TRUE(shell.events().empty());
}

}  // namespace
}  // namespace kelo::update
