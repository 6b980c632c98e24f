#include "approver/approval_connection.hpp"

#include <array>
#include <string>
#include <string_view>

#include "approver/approval_request.hpp"
#include "approver/arrival_token.hpp"
#include "approver/folder_chooser.hpp"
#include "approver/target_place.hpp"
#include "support/first_of.hpp"
#include "support/log.hpp"

namespace kelo::approver {

namespace {

bool from_this_user(const platform::LocalStream& stream) {
  const auto peer = stream.peer();
  if (peer && peer->this_user) return true;
  log::kelo("approvals: refused a connection from " +
            (peer ? peer->who : "an unknown user (" + peer.error() + ")"));
  return false;
}

// Reads into `received` up to and including the first LF; its length with the LF, or nothing
// when the stream ends or fails first or the line would pass `limit` bytes. What came after the
// LF stays in `received`.
asio::awaitable<std::optional<std::size_t>> read_line(platform::LocalStream& stream,
                                                      std::string& received, std::size_t limit) {
  std::array<char, 4096> buffer;
  std::size_t scanned = 0;
  for (;;) {
    if (const auto lf = received.find('\n', scanned); lf != std::string::npos) co_return lf + 1;
    scanned = received.size();
    if (received.size() >= limit) co_return std::nullopt;
    const std::size_t room = std::min(buffer.size(), limit - received.size());
    auto [error, n] = co_await stream.read_some(std::span(buffer.data(), room));
    received.append(buffer.data(), n);
    if (error && received.find('\n', scanned) == std::string::npos) co_return std::nullopt;
  }
}

// Returns as soon as anything at all comes from the client: a byte, the end of the stream or an
// error. `already` says something came in with the request line.
asio::awaitable<void> client_speaks(platform::LocalStream& stream, bool already) {
  if (already) co_return;
  char byte = 0;
  co_await stream.read_some(std::span(&byte, 1));
}

// A client that went away after its answer simply misses it.
asio::awaitable<void> write_reply(platform::LocalStream& stream, const std::string& line) {
  co_await stream.write_all(line);
}

}  // namespace

asio::awaitable<void> serve_connection(platform::LocalStream stream,
                                       std::shared_ptr<PendingApprovals> approvals, Shell& shell,
                                       Runtime& runtime) {
  if (!from_this_user(stream)) co_return;

  // The line with its LF, and a CR before it, fits; longer is refused without a reply.
  std::string received;
  const auto line_length = co_await read_line(stream, received, request_line_limit + 2);
  if (!line_length) co_return;  // gone before a whole line, failed, or too long
  const std::size_t length = *line_length;
  auto request = read_request_line(std::string_view(received).substr(0, length - 1));
  if (!request) co_return;
  const bool more_came = received.size() > length;
  received.clear();
  received.shrink_to_fit();

  auto token = arrival_token();
  if (!token) {
    log::kelo("approvals: no random source to mark a request with; it was closed unanswered");
    co_return;
  }
  request->token = std::move(*token);
  if (request->kind == Kind::tool) {
    request->inside_cwd = co_await runtime.run_blocking(
        [&request] { return target_inside_cwd(request->tool, request->input, request->cwd); });
  }

  auto [slot, answer_slot] = make_one_shot<Answer>();
  PendingApprovals::Announce announce = [&] {
    emit(shell, "kelo://approval", approval_event(*request));
  };
  const auto ticket = co_await approvals->insert(request->approval_id, request->token,
                                                 std::move(slot), std::move(announce));
  shell.show_panel();

  auto settled = co_await first_of(answer_slot.receive(), client_speaks(stream, more_came));
  if (settled.index() == 0) {
    co_await approvals->remove(request->approval_id, ticket);
    const auto& answer = std::get<0>(settled);
    // A folder asked for is chosen only once the person agreed to choose one.
    if (request->kind == Kind::pick && answer && answer->allow) {
      const auto choice = co_await choose_folder(shell, pick_chooser_title(request->app));
      co_await write_reply(stream, folder_reply(request->approval_id, choice));
      co_return;
    }
    co_await write_reply(stream, answered_reply(request->approval_id, answer));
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
