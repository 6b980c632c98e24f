// One line of the audit log on both of its paths: to an activity entry (decoded, trimmed, read,
// turned into a sentence) and through the last-use tally's own reader, which must agree with the
// JSON parser on every line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "audit/activity_entry.hpp"
#include "audit/app_use.hpp"
#include "audit/audit_line.hpp"
#include "support/json.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace {

// The JSON parser's reading of the two members, for comparison.
std::optional<kelo::audit::AppUse> parsed(std::string_view line) {
  auto value = kelo::Json::parse(line, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  std::optional<std::string> app_id, at;
  for (const auto& [key, slot] : {std::pair{"appId", &app_id}, std::pair{"at", &at}}) {
    const auto member = value.find(key);
    if (member == value.end() || member->is_null()) continue;
    if (!member->is_string()) return std::nullopt;
    *slot = member->get<std::string>();
  }
  if (!app_id || !at) return std::nullopt;
  return kelo::audit::AppUse{*app_id, *at};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const auto text = kelo::utf8::decode_lenient(bytes);
  if (const auto line = kelo::audit::read_audit_line(kelo::text::trim(text))) {
    const auto entry = kelo::audit::activity_entry(*line);
    if (entry.size() != 16 || !kelo::utf8::is_valid(entry["summary"].get<std::string>())) {
      __builtin_trap();
    }
    (void)kelo::compact(entry);
  }

  const auto fast = kelo::audit::read_app_use(bytes);
  const auto reference = parsed(bytes);
  if (fast.has_value() != reference.has_value()) __builtin_trap();
  if (fast && (fast->app_id != reference->app_id || fast->at != reference->at)) __builtin_trap();
  return 0;
}
