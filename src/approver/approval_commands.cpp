#include "approver/approval_commands.hpp"

#include "approver/folder_chooser.hpp"
#include "support/command_args.hpp"

namespace kelo::approver {

void add_approval_commands(CommandTable& table, std::shared_ptr<PendingApprovals> approvals,
                           Shell& shell, ApplyRoot apply_root) {
  // Never fails once its arguments decode: an id nobody waits for any more changes nothing.
  table.add("answer_approval", [approvals](Json args) -> asio::awaitable<Reply> {
    const CommandArgs given("answer_approval", args);
    auto approval_id = given.text("approvalId");
    if (!approval_id) co_return std::unexpected(approval_id.error());
    auto decision = given.text("decision");
    if (!decision) co_return std::unexpected(decision.error());
    auto remember = given.optional_flag("remember");
    if (!remember) co_return std::unexpected(remember.error());

    const auto answer = normalised_answer(*decision, *remember);
    if (auto slot = co_await approvals->take(std::move(*approval_id))) slot->send(answer);
    co_return OrderedJson(nullptr);
  });

  table.add(
      "pick_root", [&shell, apply_root = std::move(apply_root)](Json) -> asio::awaitable<Reply> {
        const auto choice = co_await choose_folder(shell);
        if (std::holds_alternative<NoFolder>(choice)) co_return OrderedJson(nullptr);
        if (std::holds_alternative<RefusedFolder>(choice)) {
          co_return std::unexpected(std::string(top_of_disk_refusal));
        }
        if (auto applied = co_await apply_root(std::get<ChosenFolder>(choice).path); !applied) {
          co_return std::unexpected(applied.error());
        }
        co_return OrderedJson(nullptr);
      });
}

}  // namespace kelo::approver
