// Early returns of std::expected failures, one line each.
//
//   KELO_TRY(auto item, source());           // in a function returning a std::expected
//   KELO_CO_TRY(auto item, co_await load()); // the same in a coroutine
//   KELO_CO_CHECK(co_await save(item));      // a std::expected<void, E>: only the failure matters
//
// Each evaluates the expression once; on failure the enclosing function returns (or co_returns)
// std::unexpected of its error, otherwise the declaration takes the value.
#pragma once

#include <expected>
#include <utility>

#define KELO_TRY_JOIN2(a, b) a##b
#define KELO_TRY_JOIN(a, b) KELO_TRY_JOIN2(a, b)
#define KELO_TRY_RESULT KELO_TRY_JOIN(kelo_try_result_, __LINE__)

#define KELO_TRY_WITH(keyword, declaration, result, ...)           \
  auto result = (__VA_ARGS__);                                     \
  if (!result) keyword std::unexpected(std::move(result).error()); \
  declaration = std::move(*result)

#define KELO_TRY(declaration, ...) KELO_TRY_WITH(return, declaration, KELO_TRY_RESULT, __VA_ARGS__)
#define KELO_CO_TRY(declaration, ...) \
  KELO_TRY_WITH(co_return, declaration, KELO_TRY_RESULT, __VA_ARGS__)

#define KELO_CHECK_WITH(keyword, result, ...) \
  if (auto result = (__VA_ARGS__); !result) keyword std::unexpected(std::move(result).error())

#define KELO_CHECK(...) KELO_CHECK_WITH(return, KELO_TRY_RESULT, __VA_ARGS__)
#define KELO_CO_CHECK(...) KELO_CHECK_WITH(co_return, KELO_TRY_RESULT, __VA_ARGS__)
