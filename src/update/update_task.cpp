#include "update/update_task.hpp"

#include "support/log.hpp"

namespace kelo::update {

namespace {

// One round: check, and for a newer release download, verify and install it. The installed
// version, nothing when there was no newer release, or why the round failed.
asio::awaitable<std::expected<std::optional<std::string>, std::string>> check_and_install(
    Updater& updater, const Updater::BeforeInstall& before_install) {
  auto release = co_await updater.check();
  if (!release) co_return std::unexpected(release.error());
  if (!*release) co_return std::optional<std::string>();
  auto version = (*release)->version.text();
  if (auto installed = co_await updater.download_and_install(**release, before_install);
      !installed) {
    co_return std::unexpected(installed.error());
  }
  co_return std::optional<std::string>(std::move(version));
}

void to_standard_error(std::string_view message) {
  log::kelo(message);
}

// The schedule itself; everything it uses lives in the caller's frame.
asio::awaitable<void> run_schedule(Updater& updater, WaitingUpdate& waiting, Shell& shell,
                                   Clock& clock, const std::function<void(std::string_view)>& log,
                                   const BusyCheck& busy) {
  const Updater::BeforeInstall until_not_busy = [&]() -> asio::awaitable<void> {
    if (!busy) co_return;
    // (GCC 12 evaluates a co_await on the right of && even when the left is false.)
    while (true) {
      const bool under_way = co_await busy();
      if (!under_way) co_return;
      co_await clock.sleep(busy_recheck_interval);
    }
  };
  co_await clock.sleep(first_check_delay);
  // A copy this user cannot replace (one the package manager installed) is updated by its
  // package manager: nothing is asked of the update server and nothing is downloaded.
  const auto& install = updater.settings().install;
  if (install.has_value() && !install->replaceable()) {
    log("updates for this copy come from the package manager");
    co_return;
  }
  while (true) {
    auto outcome = co_await check_and_install(updater, until_not_busy);
    if (!outcome) {
      log("update check failed: " + outcome.error());
    } else if (*outcome) {
      waiting.record(**outcome);
      emit(shell, "kelo://update-ready", OrderedJson(**outcome));
      co_return;
    }
    co_await clock.sleep(check_interval);
  }
}

asio::awaitable<void> run_built_in(Runtime& runtime, WaitingUpdate& waiting, Shell& shell,
                                   BusyCheck busy) {
  Updater updater(UpdaterSettings::built_in(), runtime);
  SteadyClock clock;
  const std::function<void(std::string_view)> log = to_standard_error;
  co_await run_schedule(updater, waiting, shell, clock, log, busy);
}

}  // namespace

asio::awaitable<void> run_update_task(UpdateTask task) {
  if (!task.log) task.log = to_standard_error;
  co_await run_schedule(task.updater, task.waiting, task.shell, task.clock, task.log, task.busy);
}

void start_update_task(Runtime& runtime, WaitingUpdate& waiting, Shell& shell, BusyCheck busy) {
  runtime.spawn(run_built_in(runtime, waiting, shell, std::move(busy)));
}

}  // namespace kelo::update
