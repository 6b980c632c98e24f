// What the JSON parser makes of audit lines for the last-use tally: the reference that the
// tally's own readers must agree with.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "audit/tally_scan.hpp"
#include "support/json.hpp"

namespace kelo::audit::test {

struct ParsedUse {
  std::string app_id;
  std::string at;
};

inline std::optional<ParsedUse> parsed_use(std::string_view line) {
  auto value = Json::parse(line, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  std::optional<std::string> app_id, at;
  for (const auto& [key, slot] : {std::pair{"appId", &app_id}, std::pair{"at", &at}}) {
    const auto member = value.find(key);
    if (member == value.end() || member->is_null()) continue;
    if (!member->is_string()) return std::nullopt;
    *slot = member->get<std::string>();
  }
  if (!app_id || !at) return std::nullopt;
  return ParsedUse{*app_id, *at};
}

// The tally of `log` line by line: every complete line counts, a line holding "appId" in
// quotation marks is parsed whole.
struct ReferenceTally {
  std::uint64_t total = 0;
  std::map<std::string, std::string, std::less<>> last_by_app;
  std::uint64_t consumed = 0;  // bytes up to the last LF
};

inline ReferenceTally reference_tally(std::string_view log) {
  ReferenceTally tally;
  std::size_t start = 0;
  for (std::size_t lf; (lf = log.find('\n', start)) != std::string_view::npos; start = lf + 1) {
    const auto line = log.substr(start, lf - start);
    ++tally.total;
    tally.consumed = lf + 1;
    if (line.find("\"appId\"") == std::string_view::npos) continue;
    if (auto use = parsed_use(line)) {
      auto& last = tally.last_by_app[use->app_id];
      if (use->at > last) last = use->at;
    }
  }
  return tally;
}

}  // namespace kelo::audit::test
