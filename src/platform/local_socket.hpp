// Local stream sockets that only this user may reach: the approval endpoint's transport and the
// single-instance hand-over both listen and check their peers through the helpers here.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/steady_timer.hpp>
#include <expected>
#include <string>
#include <string_view>

#include "platform/private_folder.hpp"

namespace kelo::platform {

// One accepted connection.
using LocalStream = asio::local::stream_protocol::socket;

// Where the approval endpoint listens: KELO_APPROVER_SOCKET exactly as set (even empty); else
// kelo-approver in the first private folder of private_runtime_folder(): $XDG_RUNTIME_DIR when
// it is private, else /tmp/kelo-<uid>/ (made 0700 when missing), else one in the home when that
// name is taken. The error is a sentence with the system's text.
std::expected<std::string, std::string> approver_socket_path(
    const RuntimePlaces& places = RuntimePlaces::from_environment());

// Sets KELO_APPROVER_SOCKET, when it is not set, to the path chosen above, so the worker this
// program starts connects where the endpoint listens even when a fallback was taken. Call it
// before any other thread runs.
void settle_approver_socket_path();

// True when `path` can name a local socket (it fits the system's address with its terminator).
bool fits_local_socket(const std::string& path);

// A listening local socket made by listen_local(): its handle (non-blocking, not inherited by
// children) and the identity of the socket file it made, so that only that file is ever removed.
struct ListeningSocket {
  int handle = -1;
  unsigned long long device = 0;
  unsigned long long inode = 0;
};

// Binds `path` and listens there with room for `backlog` waiting connections. The socket file
// is mode 0600 before anyone can connect. When a live server already answers there the error is
// the system's "address in use"; a socket file left behind by a dead one is replaced, and
// nothing else found at the path is ever removed. The error is the system's error number.
std::expected<ListeningSocket, int> listen_local(const std::string& path, int backlog);

// Removes `path` while it is still the socket file `socket` made.
void remove_socket_file(const std::string& path, const ListeningSocket& socket);

// Connects to the socket at `path`, waiting for the connection to be taken. The error is the
// system's error number.
std::expected<int, int> connect_local(const std::string& path);

// The user id of the process at the other end of the connection `handle` (as it was when it
// connected); the error is the system's text.
std::expected<unsigned, std::string> peer_user_id(int handle);

class LocalListener {
 public:
  // Listens on `path`, a socket file of mode 0600. When a live server already answers there the
  // error is the system's "address in use"; a socket file left behind by a dead one is replaced.
  // Nothing else found at the path is ever removed. The error is the system's text.
  static std::expected<LocalListener, std::string> open(const asio::any_io_executor& executor,
                                                        std::string path);

  LocalListener(LocalListener&& other) noexcept;
  LocalListener& operator=(LocalListener&&) = delete;
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;
  // Stops listening and removes the socket file while it is still the one this listener made.
  ~LocalListener();

  const std::string& path() const { return path_; }

  // The next connection. Connections that fail while being taken are dropped, and a shortage of
  // descriptors or memory is waited out; the error (the system's text) means listening is over.
  asio::awaitable<std::expected<LocalStream, std::string>> accept();

 private:
  LocalListener(asio::local::stream_protocol::acceptor acceptor, asio::steady_timer timer,
                std::string path, unsigned long long device, unsigned long long inode);

  asio::local::stream_protocol::acceptor acceptor_;
  asio::steady_timer retry_;
  std::string path_;
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
};

// This process's (effective) user id, which owns its private folders and socket files, and the
// user id of the process at the other end of `stream` (as it was when it connected). A peer is
// this user when the two are equal. The error is the system's text.
unsigned current_user_id();
std::expected<unsigned, std::string> peer_user_id(LocalStream& stream);

}  // namespace kelo::platform
