// A supervisor on the fake worker with a recording shell and a clock that runs restart delays a
// thousand times faster, torn down so no worker outlives the test.
#pragma once

#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "common/fake_worker.hpp"
#include "common/recording_shell.hpp"
#include "common/run_sync.hpp"
#include "worker/worker_supervisor.hpp"

namespace kelo::worker {

// Readings advance only through sleeps and advance(); a sleep of D takes D/1000 of real time.
class FastClock final : public Clock {
 public:
  std::chrono::milliseconds now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  asio::awaitable<void> sleep(std::chrono::milliseconds delay) override {
    {
      std::lock_guard lock(mutex_);
      sleeps_.push_back(delay.count());
      now_ += delay;
    }
    asio::steady_timer timer(co_await asio::this_coro::executor, delay / 1000);
    co_await timer.async_wait(asio::use_awaitable);
  }
  void advance(std::chrono::milliseconds by) {
    std::lock_guard lock(mutex_);
    now_ += by;
  }
  std::vector<long> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  mutable std::mutex mutex_;
  std::chrono::milliseconds now_{0};
  std::vector<long> sleeps_;
};

class SupervisorTest : public ::testing::Test {
 protected:
  SupervisorTest()
      : clock(std::make_shared<FastClock>()),
        supervisor(std::make_unique<WorkerSupervisor>(runtime, shell, fake.resources(), clock)) {
    supervisor->add_commands(table);
  }

  ~SupervisorTest() override {
    test::call(table, "cancel_sign_in");
    test::run_sync(runtime, supervisor->stop());
    supervisor.reset();
  }

  template <class T>
  T run(asio::awaitable<T> task) {
    return test::run_sync(runtime, std::move(task));
  }
  Reply call(std::string_view name, Json args = Json::object()) {
    return test::call(table, name, std::move(args));
  }

  // Waits until some `kelo://status` event satisfies `predicate`.
  bool wait_for_status(const std::function<bool(const Json&)>& predicate) {
    return shell.wait_until([&](const std::vector<test::RecordedEvent>& events) {
      for (const auto& event : events) {
        if (event.name == "kelo://status" && predicate(event.payload)) return true;
      }
      return false;
    });
  }
  bool wait_for_line(std::string_view last_line) {
    return wait_for_status([&](const Json& status) { return status["lastLine"] == last_line; });
  }

  // The fake worker writes down each run as it starts, a little after the spawn.
  bool wait_for_calls(std::string_view mode, std::size_t count) {
    for (int i = 0; i < 3000; ++i) {
      if (fake.calls_of(mode).size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  Json status() { return Json::parse(compact(run(supervisor->status_record()))); }

  kelo::Runtime runtime;
  test::RecordingShell shell;
  test::FakeWorker fake;
  std::shared_ptr<FastClock> clock;
  CommandTable table{runtime};
  std::unique_ptr<WorkerSupervisor> supervisor;
};

}  // namespace kelo::worker
