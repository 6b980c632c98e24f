#include "audit/app_use.hpp"

#include "audit/quick_app_use.hpp"
#include "support/json_cursor.hpp"

namespace kelo::audit {

namespace {

// A string member's bytes between its quotation marks, checked.
struct RawString {
  std::string_view body;
  bool escaped = false;  // holds at least one escape, so its text differs from its bytes
};

}  // namespace

std::optional<AppUse> AppUseReader::read(std::string_view line) {
  const auto quick = quick_read_app_use(line);
  if (quick.outcome == QuickOutcome::app_use) return quick.use;
  if (quick.outcome == QuickOutcome::no_app_use) return std::nullopt;
  return read_in_full(line);
}

std::optional<AppUse> AppUseReader::read_in_full(std::string_view line) {
  // The JSON parser passes over a byte order mark at the very start of its text.
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  json::Cursor<json::Mode::decode> cursor(line);
  cursor.skip_space();
  if (!cursor.take('{')) return std::nullopt;
  std::optional<RawString> app_id, at;
  cursor.skip_space();
  if (!cursor.take('}')) {
    for (;;) {
      RawString name;
      if (!cursor.member_name(name.body, name.escaped)) return std::nullopt;
      const std::string_view key = json::string_text(name.body, name.escaped, name_);
      std::optional<RawString>* slot = key == "appId" ? &app_id : key == "at" ? &at : nullptr;
      cursor.skip_space();
      if (slot && cursor.next_is('"')) {
        RawString value;
        if (!cursor.string(value.body, value.escaped)) return std::nullopt;
        *slot = value;
      } else {
        if (!cursor.skip_value()) return std::nullopt;
        // Null or another kind of value: whatever string came before no longer counts.
        if (slot) slot->reset();
      }
      cursor.skip_space();
      if (cursor.take('}')) break;
      if (!cursor.take(',')) return std::nullopt;
    }
  }
  cursor.skip_space();
  // Like the parser the entries are read with, take a NUL byte for the end of the text.
  if (!(cursor.at_end() || cursor.next_is('\0')) || !app_id || !at) return std::nullopt;
  return AppUse{json::string_text(app_id->body, app_id->escaped, app_id_),
                json::string_text(at->body, at->escaped, at_)};
}

}  // namespace kelo::audit
