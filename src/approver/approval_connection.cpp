#include "approver/approval_connection.hpp"

#include <asio/buffer.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/read_until.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <string>
#include <string_view>

#include "approver/approval_request.hpp"
#include "approver/folder_chooser.hpp"
#include "support/first_of.hpp"
#include "support/log.hpp"

namespace kelo::approver {

namespace {

constexpr auto no_throw = asio::experimental::as_tuple(asio::use_awaitable);

bool from_this_user(platform::LocalStream& stream) {
  const auto peer = platform::peer_user_id(stream);
  if (peer && *peer == platform::current_user_id()) return true;
  log::kelo("approvals: refused a connection from " +
            (peer ? "user " + std::to_string(*peer) : "an unknown user (" + peer.error() + ")"));
  return false;
}

// Returns as soon as anything at all comes from the client: a byte, the end of the stream or an
// error. `already` says something came in with the request line.
asio::awaitable<void> client_speaks(platform::LocalStream& stream, bool already) {
  if (already) co_return;
  char byte = 0;
  co_await stream.async_read_some(asio::buffer(&byte, 1), no_throw);
}

// A client that went away after its answer simply misses it.
asio::awaitable<void> write_reply(platform::LocalStream& stream, const std::string& line) {
  co_await asio::async_write(stream, asio::buffer(line), no_throw);
}

}  // namespace

asio::awaitable<void> serve_connection(platform::LocalStream stream,
                                       std::shared_ptr<PendingApprovals> approvals, Shell& shell) {
  if (!from_this_user(stream)) co_return;

  // The line with its LF, and a CR before it, fits; longer is refused without a reply.
  std::string received;
  auto [read_error, length] = co_await asio::async_read_until(
      stream, asio::dynamic_buffer(received, request_line_limit + 2), '\n', no_throw);
  if (read_error) co_return;  // gone before a whole line, failed, or too long
  auto request = read_request_line(std::string_view(received).substr(0, length - 1));
  if (!request) co_return;
  const bool more_came = received.size() > length;
  received.clear();
  received.shrink_to_fit();

  if (request->kind == Kind::pick) {
    const auto choice = co_await choose_folder(shell);
    co_await write_reply(stream, folder_reply(request->approval_id, choice));
    co_return;
  }

  auto [slot, answer_slot] = make_one_shot<Answer>();
  PendingApprovals::Announce announce = [&] {
    emit(shell, "kelo://approval", approval_event(*request));
  };
  const auto ticket =
      co_await approvals->insert(request->approval_id, std::move(slot), std::move(announce));
  shell.show_panel();

  auto settled = co_await first_of(answer_slot.receive(), client_speaks(stream, more_came));
  if (settled.index() == 0) {
    co_await approvals->remove(request->approval_id, ticket);
    co_await write_reply(stream, answered_reply(request->approval_id, std::get<0>(settled)));
    co_return;
  }
  // Withdrawn. Only a request still waiting is announced gone: one already answered, or replaced
  // by a newer request under the same id that the page now shows, must not be.
  PendingApprovals::Announce announce_gone = [&] {
    emit(shell, "kelo://approval-gone", Json(request->approval_id));
  };
  co_await approvals->remove(request->approval_id, ticket, std::move(announce_gone));
}

}  // namespace kelo::approver
