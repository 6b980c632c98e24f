// The page's command for changing the machine's rules: set_policy.
#pragma once

#include "policy/policy_change.hpp"
#include "policy/policy_editor.hpp"
#include "support/command_table.hpp"

namespace kelo::policy {

struct SetPolicyArgs {
  Change change;
  static constexpr auto fields() {
    return std::tuple{field("change", &SetPolicyArgs::change, decode_change)};
  }
};

// `editor` must outlive the table's calls.
void add_policy_commands(CommandTable& table, PolicyEditor& editor);

}  // namespace kelo::policy
