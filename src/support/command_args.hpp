// Decoding a command's arguments with the shell's fixed texts. An absent key and a null value
// both count as not given.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace kelo {

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const Json& args) : command_(command), args_(args) {}

  std::expected<std::string, std::string> text(std::string_view key) const;
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const;
  std::expected<std::optional<bool>, std::string> optional_flag(std::string_view key) const;
  // A required value of any JSON type; its shape is for the caller to check.
  std::expected<Json, std::string> value(std::string_view key) const;

  // "invalid args `key` for command `command`: reason".
  std::string invalid(std::string_view key, std::string_view reason) const;
  // The reason for a key that is not given: "command C missing required key K".
  std::string missing(std::string_view key) const;

 private:
  const Json* given(std::string_view key) const;

  std::string command_;
  const Json& args_;
};

// How a JSON value reads in a type complaint: "boolean `true`", "integer `5`", "string \"x\"",
// "map", "sequence", "null"; and the complaint itself: "invalid type: …, expected …".
std::string describe_unexpected(const Json& value);
std::string invalid_type(const Json& value, std::string_view expected);

}  // namespace kelo
