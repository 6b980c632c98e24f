#include "update/update_task.hpp"

#include "support/log.hpp"

namespace kelo::update {

namespace {

// One round: check, and for a newer release download, verify and install it. The installed
// version, nothing when there was no newer release, or why the round failed.
asio::awaitable<std::expected<std::optional<std::string>, std::string>> check_and_install(
    Updater& updater) {
  auto release = co_await updater.check();
  if (!release) co_return std::unexpected(release.error());
  if (!*release) co_return std::optional<std::string>();
  auto version = (*release)->version.text();
  if (auto installed = co_await updater.download_and_install(**release); !installed) {
    co_return std::unexpected(installed.error());
  }
  co_return std::optional<std::string>(std::move(version));
}

}  // namespace

asio::awaitable<void> run_update_task(UpdateTask task) {
  if (!task.log) task.log = [](std::string_view message) { log::kelo(message); };
  co_await task.clock.sleep_for(first_check_delay);
  while (true) {
    auto outcome = co_await check_and_install(task.updater);
    if (!outcome) {
      task.log("update check failed: " + outcome.error());
    } else if (*outcome) {
      task.waiting.record(**outcome);
      emit(task.shell, "kelo://update-ready", OrderedJson(**outcome));
      co_return;
    }
    co_await task.clock.sleep_for(check_interval);
  }
}

}  // namespace kelo::update
