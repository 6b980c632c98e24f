// The update task, spawned once at start: the first check a minute after launch, then one
// every six hours until a release has been installed. Each failed attempt writes one line,
// "[kelo] update check failed: " and why. After an install the version is recorded as the
// waiting update, `kelo://update-ready` carries it to the page and the tray, and the task ends.
// A copy whose install this user cannot replace says once that its updates come from the
// package manager and ends without asking the server.
//
// A verified release is put in place only at a good moment: ending the program (Windows hands
// over to the installer) or swapping its bundle (Linux) while a consent request waits would lose
// the person's answer, and a model pull would be cut off. While something is under way the task
// looks again every minute.
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <string_view>

#include "shell/shell.hpp"
#include "support/clock.hpp"
#include "update/updater.hpp"
#include "update/waiting_update.hpp"

namespace kelo::update {

inline constexpr std::chrono::seconds first_check_delay{60};
inline constexpr std::chrono::seconds check_interval{21'600};
inline constexpr std::chrono::seconds busy_recheck_interval{60};

// Whether the person is in the middle of something an install would cut short: a consent request
// waiting for its answer, a model pull running.
using BusyCheck = std::function<asio::awaitable<bool>()>;

struct UpdateTask {
  Updater& updater;
  WaitingUpdate& waiting;
  Shell& shell;
  Clock& clock;
  // Where the failure lines go; empty: standard error, with the "[kelo] " prefix.
  std::function<void(std::string_view)> log;
  // Asked before a verified release is put in place; empty: never busy.
  BusyCheck busy;
};

// Runs the schedule. The objects named by `task` must outlive it.
asio::awaitable<void> run_update_task(UpdateTask task);

// What the start-up spawns: the schedule with the build's settings (update server, public key,
// this program's version and install), a steady clock and standard error, on `runtime`.
// `waiting`, `shell` and what `busy` reaches must outlive the runtime's threads.
void start_update_task(Runtime& runtime, WaitingUpdate& waiting, Shell& shell, BusyCheck busy);

}  // namespace kelo::update
