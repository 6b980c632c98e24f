// The page's commands for approvals: answer_approval and pick_root.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "approver/pending_approvals.hpp"
#include "shell/shell.hpp"
#include "support/command_table.hpp"

namespace kelo::approver {

struct AnswerApprovalArgs {
  std::string approval_id;
  std::string decision;
  std::optional<bool> remember;
  // The token of the arrival the page showed; without one the answer goes to whichever request
  // waits under the id.
  std::optional<std::string> token;
  static constexpr auto fields() {
    return std::tuple{field("approvalId", &AnswerApprovalArgs::approval_id),
                      field("decision", &AnswerApprovalArgs::decision),
                      field("remember", &AnswerApprovalArgs::remember),
                      field("token", &AnswerApprovalArgs::token)};
  }
};

// Makes `folder` the machine's one working folder (the rules change of kind "root"), restarts
// the worker and refreshes the status. The error is the sentence for the person.
using ApplyRoot =
    std::function<asio::awaitable<std::expected<void, std::string>>(std::string folder)>;

// `shell` must outlive the table's calls.
void add_approval_commands(CommandTable& table, std::shared_ptr<PendingApprovals> approvals,
                           Shell& shell, ApplyRoot apply_root);

}  // namespace kelo::approver
