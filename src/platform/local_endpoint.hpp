// The local endpoint only this user may reach: where the approval endpoint listens for the
// worker. Each system brings its own transport (a Unix socket file on Linux, a named pipe on
// Windows); the approver sees a listener, streams of bytes and the peer's identity.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace kelo::platform {

// Who is at the other end of a connection, as the system tells it (as it was when it
// connected).
struct Peer {
  bool this_user = false;  // the same user as this process
  std::string who;         // for the log: "user 1000", "process 4242 (S-1-5-21-…)"
};

// One accepted connection. Its reads and writes run on the listener's executor.
class LocalStream {
 public:
  struct Connection;  // the system's handle, defined by each platform
  explicit LocalStream(std::unique_ptr<Connection> connection);
  LocalStream(LocalStream&& other) noexcept;
  LocalStream& operator=(LocalStream&& other) noexcept;
  ~LocalStream();

  // Some bytes as soon as any are there: how many, and the error that ended the stream (end of
  // file included) when it ended.
  asio::awaitable<std::pair<std::error_code, std::size_t>> read_some(std::span<char> buffer);
  // Every byte of `bytes`; the error is the one that stopped it.
  asio::awaitable<std::error_code> write_all(std::string_view bytes);
  // The peer; the error is the system's text.
  std::expected<Peer, std::string> peer() const;

 private:
  std::unique_ptr<Connection> connection_;
};

// Where the approval endpoint listens: KELO_APPROVER_SOCKET exactly as set (even empty); else
// the system's place for it: a socket file in a private runtime folder on Linux; on Windows,
// where any user may create a pipe under a name nobody serves yet, a fresh name of this user's
// own at each call (\\.\pipe\kelo-approver-<SID>-<32 random hex digits>). The error is a
// sentence with the system's text.
std::expected<std::string, std::string> approver_endpoint();

// Sets KELO_APPROVER_SOCKET, when it is not set, to the endpoint chosen above, so the worker
// this program starts connects where the endpoint listens (and, on Windows, so the endpoint and
// the worker agree on the one random name). Call it before any other thread runs.
void settle_approver_endpoint();

class LocalListener {
 public:
  struct Listening;  // the system's listening handle, defined by each platform

  // Listens at `name`, reachable by this user alone. When a live server already listens there
  // the error is the system's "in use" text; what a dead server left behind is replaced, and
  // nothing else found at the name is ever removed. The error is the system's text.
  static std::expected<LocalListener, std::string> open(const asio::any_io_executor& executor,
                                                        std::string name);

  LocalListener(LocalListener&& other) noexcept;
  LocalListener& operator=(LocalListener&&) = delete;
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;
  // Stops listening (and removes what it made, while it is still its own).
  ~LocalListener();

  const std::string& name() const { return name_; }

  // The next connection. Connections that fail while being taken are dropped, and a shortage of
  // resources is waited out; the error (the system's text) means listening is over.
  asio::awaitable<std::expected<LocalStream, std::string>> accept();

 private:
  LocalListener(std::unique_ptr<Listening> listening, std::string name);

  std::unique_ptr<Listening> listening_;
  std::string name_;
};

}  // namespace kelo::platform
