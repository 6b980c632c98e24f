// "Wait for the first of two": runs both, returns the first to finish and cancels the other.
#pragma once

#include <asio/awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <utility>

namespace kelo {

// The result's index says which finished first (0 for `a`, 1 for `b`). An awaitable of void
// yields std::monostate in its place.
// Await it from a coroutine running on a strand when the io_context has several threads: the
// two branches otherwise finish and cancel each other on two threads at once, which corrupts
// memory inside Asio's parallel group.
template <class A, class B>
auto first_of(asio::awaitable<A> a, asio::awaitable<B> b) {
  using namespace asio::experimental::awaitable_operators;
  return std::move(a) || std::move(b);
}

}  // namespace kelo
