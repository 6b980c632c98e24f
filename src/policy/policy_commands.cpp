#include "policy/policy_commands.hpp"

#include "support/command_args.hpp"

namespace kelo::policy {

void add_policy_commands(CommandTable& table, PolicyEditor& editor) {
  table.add("set_policy", [&editor](Json args) -> asio::awaitable<Reply> {
    const CommandArgs given("set_policy", args);
    auto record = given.value("change");
    if (!record) co_return std::unexpected(record.error());
    auto change = decode_change(*record);
    if (!change) co_return std::unexpected(given.invalid("change", change.error()));
    if (auto applied = co_await editor.apply(std::move(*change)); !applied) {
      co_return std::unexpected(applied.error());
    }
    co_return OrderedJson(nullptr);
  });
}

}  // namespace kelo::policy
