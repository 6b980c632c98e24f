// A change to the machine's rules, as the page asks for it, and what it does to the rules.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "support/json.hpp"

namespace kelo::policy {

// Where a tools change puts the tools it names.
enum class ToolList { allow, ask, deny };

struct ToolsChange {
  std::vector<std::string> tools;
  ToolList to = ToolList::allow;
};
struct ConcurrencyChange {
  std::uint32_t value = 0;
};
struct RootChange {
  std::string path;
};
struct DefaultModelChange {
  std::string runtime;
  std::string model;  // empty: forget the runtime's default
};
struct PreferRuntimeChange {
  std::string runtime;  // empty: no preference
};
struct BrowserChange {
  bool on = false;
};

using Change = std::variant<ToolsChange, ConcurrencyChange, RootChange, DefaultModelChange,
                            PreferRuntimeChange, BrowserChange>;

// Reads a change record (`kind` names the change; its other members belong to that kind). The
// error is the decoder's reason, for the invalid-arguments text.
std::expected<Change, std::string> decode_change(const Json& record);

// Edits only the keys `change` concerns in `rules`, a JSON object. A change that fails its
// checks leaves `rules` as it was; the error is the sentence for the person.
std::expected<void, std::string> apply_change(Json& rules, const Change& change);

}  // namespace kelo::policy
