/*
 * Walks the line once with a declining cursor, keeping views of the two values without copying. A
 * bare `{}` return hands the line to the full reading, so a definite answer waits until the whole
 * line has been checked.
 */
#include "audit/quick_app_use.hpp"

#include <cstring>
#include <optional>

#include "support/json_cursor.hpp"

namespace kelo::audit {

namespace {

template <std::size_t N>
bool is_word(std::string_view text, const char (&word)[N]) {
  // `N` includes the literal's NUL: "appId" has N = 6, so 5 bytes are compared, and only once the
  // sizes match.
  return text.size() == N - 1 && std::memcmp(text.data(), word, N - 1) == 0;
}

}  // namespace

// The cursor declines what it does not check cheaply, and this reading declines escapes in
// names and in the two values it keeps: every refusal leaves the line undecided.
QuickRead quick_read_app_use(std::string_view line) {
  json::Cursor<json::Mode::decline> cursor(line);
  cursor.skip_space();
  if (!cursor.take('{')) return {};
  std::optional<std::string_view> app_id, at;
  cursor.skip_space();
  if (!cursor.take('}')) {
    for (;;) {
      std::string_view name;
      bool escaped;
      if (!cursor.member_name(name, escaped) || escaped) return {};
      std::optional<std::string_view>* slot = is_word(name, "appId") ? &app_id
                                              : is_word(name, "at")  ? &at
                                                                     : nullptr;
      cursor.skip_space();
      if (slot) {
        std::string_view value;
        if (cursor.next_is('"')) {
          if (!cursor.string(value, escaped) || escaped) return {};
          *slot = value;
        } else if (cursor.literal("null")) {
          // The last value counts: `"at":"x","at":null` leaves `at` missing, as in the full
          // reading.
          slot->reset();
        } else {
          return {};
        }
      } else if (!cursor.skip_value()) {
        return {};
      }
      cursor.skip_space();
      if (cursor.take('}')) break;
      if (!cursor.take(',')) return {};
    }
  }
  cursor.skip_space();
  // Bytes left over may start with a NUL, which the full reading takes as the end, so this is
  // undecided rather than `no_app_use`.
  if (!cursor.at_end()) return {};
  if (!app_id || !at) return {QuickOutcome::no_app_use, {}};
  return {QuickOutcome::app_use, {*app_id, *at}};
}

}  // namespace kelo::audit
