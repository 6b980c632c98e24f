// "Wait for the first of two": runs both, returns the first to finish and cancels the other.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>

namespace kelo {

// True when `executor` is a strand: handlers given to it never run two at a time. (Asio's
// target<T>() answers whatever T is asked for, so the type is compared instead.)
inline bool is_strand(const asio::any_io_executor& executor) {
  const auto& type = executor.target_type();
  return type == typeid(asio::strand<asio::io_context::executor_type>) ||
         type == typeid(asio::strand<asio::any_io_executor>);
}

template <class T>
using FirstOfValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// The result's index says which finished first (0 for `a`, 1 for `b`). An awaitable of void
// yields std::monostate in its place.
// The two branches finish and cancel each other from their own handlers; on two threads at
// once that corrupts memory inside Asio's parallel group, so the caller must run on a strand
// (every task the runtime and the command table start does). Awaited anywhere else it throws
// std::logic_error before starting either branch.
template <class A, class B>
asio::awaitable<std::variant<FirstOfValue<A>, FirstOfValue<B>>> first_of(asio::awaitable<A> a,
                                                                         asio::awaitable<B> b) {
  using namespace asio::experimental::awaitable_operators;
  if (!is_strand(co_await asio::this_coro::executor)) {
    throw std::logic_error("\"first of two\" was awaited off a strand");
  }
  co_return co_await (std::move(a) || std::move(b));
}

}  // namespace kelo
