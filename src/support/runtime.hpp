// The background runtime: one io_context run by a few threads, where every command and
// background task runs as a coroutine, and a separate small pool for blocking file work (a
// second io_context, run by threads of its own).
#pragma once

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/use_awaitable.hpp>
#include <exception>
#include <functional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelo {

class Runtime {
 public:
  // The blocking pool has a thread for each part of the activity tally's first pass beside the
  // caller's own (it passes up to four cores), and never fewer than two.
  explicit Runtime(unsigned threads = 2, unsigned blocking_threads = blocking_pool_size());

  static unsigned blocking_pool_size() {
    return std::clamp(std::thread::hardware_concurrency(), 3u, 4u) - 1;
  }
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context::executor_type executor() { return io_.get_executor(); }

  // Runs `task` in the background on a strand of its own (so what it awaits in parallel never
  // runs on two threads at once); an exception that escapes it is logged, never rethrown.
  void spawn(asio::awaitable<void> task);

  // Stops the threads after the work queued so far; called by the destructor too.
  void stop();

  // Queues `work` on the blocking pool without waiting for it; an exception that escapes it is
  // logged, never rethrown.
  void post_blocking(std::function<void()> work);

  // Runs `work` on the blocking pool and resumes the caller on its own executor.
  template <class F>
  asio::awaitable<std::invoke_result_t<F>> run_blocking(F work) {
    using Result = std::invoke_result_t<F>;
    // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
    auto on_pool = [work = std::move(work)]() mutable -> asio::awaitable<Result> {
      co_return work();
    };
    co_return co_await asio::co_spawn(blocking_.get_executor(), std::move(on_pool),
                                      asio::use_awaitable);
  }

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running_;
  std::vector<std::thread> threads_;
  asio::io_context blocking_;
  asio::executor_work_guard<asio::io_context::executor_type> keep_blocking_;
  std::vector<std::thread> blocking_threads_;
};

// Logs an exception that ended a background task.
void log_task_failure(std::exception_ptr failure);

}  // namespace kelo
