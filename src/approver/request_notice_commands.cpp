#include "approver/request_notice_commands.hpp"

#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::approver {

std::string notice_line(std::string_view given, std::size_t limit) {
  const std::string readable = utf8::decode_lenient(given);
  std::string line;
  bool gap = false;
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < readable.size()) {
    const char32_t c = utf8::next_scalar(readable, pos);
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || text::is_white_space(c)) {
      gap = !line.empty();
      continue;
    }
    if (gap) {
      line += ' ';
      ++count;
      gap = false;
    }
    utf8::append(line, c);
    ++count;
  }
  if (count <= limit) return line;
  std::string cut(text::trim_end(utf8::first_scalars(line, limit)));
  return cut + "…";
}

void add_request_notice_commands(CommandTable& table, Shell& shell) {
  table.add<NotifyRequestArgs>(
      "notify_request", [&shell](NotifyRequestArgs args) -> asio::awaitable<Reply> {
        auto heading = notice_line(args.title, notice_title_limit);
        if (heading.empty()) co_return std::unexpected("A notification needs a title.");
        shell.notify_request(std::move(args.approval_id), std::move(heading),
                             notice_line(args.body, notice_body_limit));
        co_return nullptr;
      });
  table.add<WithdrawNotificationArgs>(
      "withdraw_notification", [&shell](WithdrawNotificationArgs args) -> asio::awaitable<Reply> {
        shell.withdraw_notification(std::move(args.approval_id));
        co_return nullptr;
      });
}

}  // namespace kelo::approver
