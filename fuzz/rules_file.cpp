// The rules file as the person or the worker may have left it, any bytes: reading ends with the
// rules or a sentence, never a crash; the changes the page can ask for apply to whatever was
// read; and what would be saved reads back as exactly the rules it was written from, so an edit
// loses nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "policy/policy_change.hpp"
#include "policy/rules_file.hpp"

namespace {

void check_round_trip(const kelo::Json& rules) {
  const auto text = kelo::policy::rules_text(rules);
  if (!text) __builtin_trap();
  const auto again = kelo::policy::read_rules_text("policy.json", *text);
  if (!again || *again != rules) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelo::policy;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto rules = read_rules_text("policy.json", text);
  if (!rules) {
    if (rules.error().empty()) __builtin_trap();
    return 0;
  }
  if (!rules->is_object()) __builtin_trap();
  check_round_trip(*rules);

  const Change changes[] = {
      ToolsChange{{"Bash", "Read"}, ToolList::ask},
      ConcurrencyChange{3},
      DefaultModelChange{"ollama", "llama3.1:8b"},
      DefaultModelChange{"ollama", ""},
      PreferRuntimeChange{"claude"},
      BrowserChange{true},
  };
  for (const auto& change : changes) {
    kelo::Json edited = *rules;
    (void)apply_change(edited, change);
    if (!edited.is_object()) __builtin_trap();
    check_round_trip(edited);
  }
  return 0;
}
