#include "approver/arrival_token.hpp"

#include <sodium.h>

#include <array>

namespace kelo::approver {

std::optional<std::string> arrival_token() {
  static const bool ready = ::sodium_init() >= 0;
  if (!ready) return std::nullopt;
  std::array<unsigned char, arrival_token_length / 2> bytes{};
  ::randombytes_buf(bytes.data(), bytes.size());
  std::array<char, arrival_token_length + 1> hex{};
  ::sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return std::string(hex.data(), arrival_token_length);
}

}  // namespace kelo::approver
