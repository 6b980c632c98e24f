// The token each arrival on the approval endpoint is given: the page answers with it, so an
// answer meant for one request can never settle another filed under the same id.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kelo::approver {

inline constexpr std::size_t arrival_token_length = 32;

// 32 lower-case hex digits from the system's cryptographic random source; nothing when that
// source cannot be used.
std::optional<std::string> arrival_token();

}  // namespace kelo::approver
