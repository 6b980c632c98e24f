#include "support/runtime.hpp"

#include <asio/post.hpp>
#include <asio/strand.hpp>

#include "support/log.hpp"

namespace kelo {

Runtime::Runtime(unsigned threads, unsigned blocking_threads)
    : keep_running_(asio::make_work_guard(io_)), keep_blocking_(asio::make_work_guard(blocking_)) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { io_.run(); });
  blocking_threads_.reserve(blocking_threads);
  for (unsigned i = 0; i < blocking_threads; ++i) {
    blocking_threads_.emplace_back([this] { blocking_.run(); });
  }
}

Runtime::~Runtime() {
  stop();
}

namespace {

void join_all(std::vector<std::thread>& threads) {
  for (auto& thread : threads) {
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
  }
  threads.clear();
}

}  // namespace

void Runtime::stop() {
  keep_running_.reset();
  io_.stop();
  join_all(threads_);
  // The blocking pool finishes what was queued on it first.
  keep_blocking_.reset();
  join_all(blocking_threads_);
}

void Runtime::spawn(asio::awaitable<void> task) {
  asio::co_spawn(asio::make_strand(io_), std::move(task), [](std::exception_ptr failure) {
    if (failure) log_task_failure(failure);
  });
}

void Runtime::post_blocking(std::function<void()> work) {
  asio::post(blocking_, [work = std::move(work)] {
    try {
      work();
    } catch (...) {
      log_task_failure(std::current_exception());
    }
  });
}

void log_task_failure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    log::kelo(std::string("a background task failed: ") + e.what());
  } catch (...) {
    log::kelo("a background task failed");
  }
}

}  // namespace kelo
