#include "support/command_args.hpp"

namespace kelo {

const Json* CommandArgs::given(std::string_view key) const {
  const auto found = args_.find(key);
  if (found == args_.end() || found->is_null()) return nullptr;
  return &*found;
}

std::string CommandArgs::invalid(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ +
         "`: " + std::string(reason);
}

std::string CommandArgs::missing(std::string_view key) const {
  return "command " + command_ + " missing required key " + std::string(key);
}

std::expected<std::string, std::string> CommandArgs::text(std::string_view key) const {
  const Json* value = given(key);
  if (value == nullptr) return std::unexpected(invalid(key, missing(key)));
  if (!value->is_string()) return std::unexpected(invalid(key, invalid_type(*value, "a string")));
  return value->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> CommandArgs::optional_text(
    std::string_view key) const {
  const Json* value = given(key);
  if (value == nullptr) return std::optional<std::string>();
  if (!value->is_string()) return std::unexpected(invalid(key, invalid_type(*value, "a string")));
  return value->get<std::string>();
}

std::expected<std::optional<bool>, std::string> CommandArgs::optional_flag(
    std::string_view key) const {
  const Json* value = given(key);
  if (value == nullptr) return std::optional<bool>();
  if (!value->is_boolean()) return std::unexpected(invalid(key, invalid_type(*value, "a boolean")));
  return value->get<bool>();
}

std::expected<Json, std::string> CommandArgs::value(std::string_view key) const {
  const Json* value = given(key);
  if (value == nullptr) return std::unexpected(invalid(key, missing(key)));
  return *value;
}

std::string describe_unexpected(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "null";
  }
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + describe_unexpected(value) + ", expected " + std::string(expected);
}

}  // namespace kelo
