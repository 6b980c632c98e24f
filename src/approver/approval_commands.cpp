#include "approver/approval_commands.hpp"

#include "approver/folder_chooser.hpp"
#include "support/try.hpp"

namespace kelo::approver {

void add_approval_commands(CommandTable& table, std::shared_ptr<PendingApprovals> approvals,
                           Shell& shell, ApplyRoot apply_root) {
  // Never fails once its arguments decode: an id nobody waits for any more, or a token of an
  // arrival no longer waiting, changes nothing.
  table.add<AnswerApprovalArgs>(
      "answer_approval", [approvals](AnswerApprovalArgs args) -> asio::awaitable<Reply> {
        const auto answer = normalised_answer(args.decision, args.remember);
        if (auto slot =
                co_await approvals->take(std::move(args.approval_id), std::move(args.token))) {
          slot->send(answer);
        }
        co_return OrderedJson(nullptr);
      });

  table.add("pick_root",
            [&shell, apply_root = std::move(apply_root)](Json) -> asio::awaitable<Reply> {
              const auto choice = co_await choose_folder(shell, std::string(root_chooser_title));
              if (std::holds_alternative<NoFolder>(choice)) co_return OrderedJson(nullptr);
              if (std::holds_alternative<RefusedFolder>(choice)) {
                co_return std::unexpected(std::string(top_of_disk_refusal));
              }
              KELO_CO_CHECK(co_await apply_root(std::get<ChosenFolder>(choice).path));
              co_return OrderedJson(nullptr);
            });
}

}  // namespace kelo::approver
