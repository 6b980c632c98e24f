/*
 * Hands the decoded change of set_policy to the editor and replies with JSON null when the edit
 * succeeds.
 */
#include "policy/policy_commands.hpp"

#include "support/try.hpp"

namespace kelo::policy {

void add_policy_commands(CommandTable& table, PolicyEditor& editor) {
  table.add<SetPolicyArgs>("set_policy", [&editor](SetPolicyArgs args) -> asio::awaitable<Reply> {
    KELO_CO_CHECK(co_await editor.apply(std::move(args.change)));
    co_return OrderedJson(nullptr);
  });
}

}  // namespace kelo::policy
