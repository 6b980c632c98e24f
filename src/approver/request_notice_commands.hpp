// The page's notification of a waiting request: `notify_request` with the request's
// `approvalId` and the dialog's `title` and a `body` line, and `withdraw_notification` with the
// `approvalId` once the request has left the page. The texts are made one line each and cut to a
// length a notification shows; the shell decides whether to show it.
#pragma once

#include <string>

#include "shell/shell.hpp"
#include "support/command_table.hpp"

namespace kelo::approver {

inline constexpr std::size_t notice_title_limit = 100;
inline constexpr std::size_t notice_body_limit = 200;

struct NotifyRequestArgs {
  std::string approval_id;
  std::string title;
  std::string body;
  static constexpr auto fields() {
    return std::tuple{field("approvalId", &NotifyRequestArgs::approval_id),
                      field("title", &NotifyRequestArgs::title),
                      field("body", &NotifyRequestArgs::body)};
  }
};

struct WithdrawNotificationArgs {
  std::string approval_id;
  static constexpr auto fields() {
    return std::tuple{field("approvalId", &WithdrawNotificationArgs::approval_id)};
  }
};

// `text` on one line: control characters and runs of white space become one space, the ends are
// trimmed, and past `limit` characters it is cut and ends with "…".
std::string notice_line(std::string_view text, std::size_t limit);

void add_request_notice_commands(CommandTable& table, Shell& shell);

}  // namespace kelo::approver
