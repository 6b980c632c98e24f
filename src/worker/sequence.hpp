// The supervisor's sequence: one strand on the runtime where every part of the supervisor keeps
// its state. Code that reads or changes that state runs there, so no lock orders it: what runs
// first on the strand happens first. A part states the rule by calling check(), which ends the
// program at once when it is broken instead of letting two threads race.
#pragma once

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <source_location>
#include <type_traits>
#include <utility>

#include "support/runtime.hpp"

namespace kelo::worker {

class Sequence {
 public:
  using Strand = asio::strand<asio::io_context::executor_type>;

  explicit Sequence(kelo::Runtime& runtime) : strand_(asio::make_strand(runtime.executor())) {}

  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;

  // Whether the calling code runs on this sequence now.
  bool is_current() const { return strand_.running_in_this_thread(); }

  // Ends the program, naming the caller, unless the calling code runs on this sequence.
  void check(std::source_location where = std::source_location::current()) const {
    if (is_current()) return;
    std::fprintf(stderr, "[kelo] %s (%s:%u) ran off the worker supervisor's sequence\n",
                 where.function_name(), where.file_name(), static_cast<unsigned>(where.line()));
    std::fflush(stderr);
    std::abort();
  }

  // Runs `task` on the sequence; the caller resumes on its own executor afterwards.
  template <class T>
  asio::awaitable<T> run(asio::awaitable<T> task) const {
    if constexpr (std::is_void_v<T>) {
      co_await asio::co_spawn(strand_, std::move(task), asio::use_awaitable);
    } else {
      co_return co_await asio::co_spawn(strand_, std::move(task), asio::use_awaitable);
    }
  }

  // Runs `task` on the sequence in the background; an exception that escapes it is logged.
  void spawn(asio::awaitable<void> task) const {
    asio::co_spawn(strand_, std::move(task), [](std::exception_ptr failure) {
      if (failure) log_task_failure(failure);
    });
  }

 private:
  Strand strand_;
};

}  // namespace kelo::worker
