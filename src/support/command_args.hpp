// A command's arguments as a struct, decoded once with the shell's fixed texts. Each struct lists
// its fields once, in the order they are checked:
//
//   struct PairArgs {
//     std::string broker;
//     std::optional<std::string> nonce;
//     static constexpr auto fields() {
//       return std::tuple{field("broker", &PairArgs::broker), field("nonce", &PairArgs::nonce)};
//     }
//   };
//
// A key that is absent or null is not given: an optional member stays empty, any other member
// fails with "command C missing required key K". A value of the wrong shape fails with its
// reader's reason. Both come wrapped as "invalid args `K` for command `C`: reason", and the first
// field that fails is the one reported.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "support/json.hpp"

namespace kelo {

// How a JSON value reads in a type complaint: "boolean `true`", "integer `5`", "string \"x\"",
// "map", "sequence", "null"; and the complaint itself: "invalid type: …, expected …".
std::string describe_unexpected(const Json& value);
std::string invalid_type(const Json& value, std::string_view expected);

// "invalid args `key` for command `command`: reason".
std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason);
// The reason for a key that is not given: "command C missing required key K".
std::string missing_key(std::string_view command, std::string_view key);

// The readers of one given value; the error is the reason.
std::expected<std::string, std::string> read_text(const Json& value);
std::expected<bool, std::string> read_flag(const Json& value);
// Any JSON value; its shape is for the handler to check.
std::expected<Json, std::string> read_any(const Json& value);

namespace detail {

template <class T>
struct Optional : std::false_type {
  using Value = T;
};
template <class T>
struct Optional<std::optional<T>> : std::true_type {
  using Value = T;
};

template <class T>
constexpr auto default_reader() {
  if constexpr (std::is_same_v<T, std::string>) {
    return &read_text;
  } else if constexpr (std::is_same_v<T, bool>) {
    return &read_flag;
  } else {
    static_assert(std::is_same_v<T, Json>, "this field needs a reader of its own");
    return &read_any;
  }
}

}  // namespace detail

// One key of a command's arguments: where it goes in the struct and how its value reads.
template <class Args, class Member, class Reader>
struct Field {
  std::string_view key;
  Member Args::*member;
  Reader read;
};

// A field read by the reader for its type: text, flag or any JSON value (each may be optional).
template <class Args, class Member>
constexpr auto field(std::string_view key, Member Args::*member) {
  constexpr auto reader = detail::default_reader<typename detail::Optional<Member>::Value>();
  return Field<Args, Member, decltype(reader)>{key, member, reader};
}

// A field with a reader of its own: Json → std::expected<value, reason>.
template <class Args, class Member, class Reader>
constexpr auto field(std::string_view key, Member Args::*member, Reader read) {
  return Field<Args, Member, Reader>{key, member, read};
}

// Decodes `args` (a JSON object) for `command` into `Args`, or answers the sentence for the
// first field that fails.
template <class Args>
std::expected<Args, std::string> decode_args(std::string_view command, const Json& args) {
  Args decoded{};
  std::string failure;
  const auto read_one = [&](const auto& field) {
    using Member = std::remove_cvref_t<decltype(decoded.*field.member)>;
    const auto found = args.find(field.key);
    if (found == args.end() || found->is_null()) {
      if constexpr (detail::Optional<Member>::value) {
        decoded.*field.member = std::nullopt;
        return true;
      } else {
        failure = invalid_args(command, field.key, missing_key(command, field.key));
        return false;
      }
    } else {
      auto value = field.read(*found);
      if (!value) {
        failure = invalid_args(command, field.key, value.error());
        return false;
      }
      decoded.*field.member = std::move(*value);
      return true;
    }
  };
  const bool whole =
      std::apply([&](const auto&... fields) { return (read_one(fields) && ...); }, Args::fields());
  if (!whole) return std::unexpected(std::move(failure));
  return decoded;
}

}  // namespace kelo
