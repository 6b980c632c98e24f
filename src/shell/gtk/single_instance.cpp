#include "shell/gtk/single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/local_socket_posix.hpp"
#include "platform/private_folder.hpp"
#include "platform/write_all_posix.hpp"
#include "support/log.hpp"

namespace kelo::gtk {

namespace {

constexpr const char* lock_name = "instance.lock";
constexpr const char* socket_name = "instance.sock";
// A launch hands over a command line, never more than this.
constexpr std::size_t max_hand_over_bytes = 1 << 20;

std::string system_text(int error) {
  return std::strerror(error);
}

std::expected<std::string, std::string> socket_address(const std::filesystem::path& path) {
  std::string text = path.string();
  // A local socket address has a short fixed-size path field, so a long path is reported here,
  // before any connect or bind.
  if (!platform::fits_local_socket(text)) {
    return std::unexpected("the instance socket path is too long: " + text);
  }
  return text;
}

}  // namespace

struct SingleInstance::Connection {
  SingleInstance* owner = nullptr;
  int fd = -1;
  unsigned source = 0;
  std::string bytes;
};

SingleInstance::SingleInstance(int lock_fd, std::filesystem::path socket_path)
    : lock_fd_(lock_fd), socket_path_(std::move(socket_path)) {}

SingleInstance::~SingleInstance() {
  for (auto& connection : connections_) {
    // Each source is removed before its descriptor is closed, so GLib never watches a closed one.
    if (connection->source != 0) g_source_remove(connection->source);
    ::close(connection->fd);
  }
  if (listen_source_ != 0) g_source_remove(listen_source_);
  if (listening_.handle >= 0) {
    ::close(listening_.handle);
    platform::remove_socket_file(socket_path_.string(), listening_);
  }
  // Released last: while the lock is held no other launch gets past claim(), so the socket's name
  // is cleared before a successor can use it.
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::expected<std::filesystem::path, std::string> SingleInstance::user_folder(
    const platform::RuntimePlaces& places) {
  // A folder someone else made (or can enter) could hand us a socket of theirs.
  auto folder = platform::private_runtime_folder(places, "kelo");
  if (!folder) {
    return std::unexpected(folder.error() + ", so Kelo has no private folder for its lock");
  }
  return folder;
}

// Has three outcomes: an object when this process got the lock, null when another holds it, and an
// error when the file could not be opened or locked.
std::expected<std::unique_ptr<SingleInstance>, std::string> SingleInstance::claim(
    const std::filesystem::path& folder) {
  const auto lock_path = folder / lock_name;
  // O_CLOEXEC keeps the descriptor out of programs started from here, which could otherwise hold
  // the lock after this process ends. O_NOFOLLOW refuses a symbolic link at this name.
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return std::unexpected("could not open " + lock_path.string() + ": " + system_text(errno));
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Saved first, because close() may change errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return nullptr;
    return std::unexpected("could not lock " + lock_path.string() + ": " + system_text(error));
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(fd, folder / socket_name));
}

std::expected<void, std::string> SingleInstance::hand_over(const std::filesystem::path& folder,
                                                           const Arguments& arguments,
                                                           std::chrono::milliseconds patience) {
  const auto address = socket_address(folder / socket_name);
  if (!address) return std::unexpected(address.error());
  std::string message;
  // A NUL ends each argument, so "kelo" and "--x" become 5 + 4 = 9 bytes and an empty argument is
  // a lone NUL. Closing the socket marks the end of the message.
  for (const auto& argument : arguments) {
    message += argument;
    message.push_back('\0');
  }
  // The first instance may hold the lock but not listen yet.
  const auto give_up = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const auto connected = platform::connect_local(*address);
    if (connected) {
      const bool written = platform::write_all(*connected, message);
      const int error = errno;
      ::close(*connected);
      if (!written)
        return std::unexpected("could not reach the running Kelo: " + system_text(error));
      return {};
    }
    const int error = connected.error();
    // A missing socket file or one that nobody listens on may only mean that the first instance is
    // still starting, so these two are retried every 50 ms. Other errors end the wait at once, and
    // even with no patience one attempt is made.
    if ((error != ENOENT && error != ECONNREFUSED) || std::chrono::steady_clock::now() >= give_up) {
      return std::unexpected("could not reach the running Kelo: " + system_text(error));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::expected<void, std::string> SingleInstance::listen(std::function<void(Arguments)> arrived) {
  const auto address = socket_address(socket_path_);
  if (!address) return std::unexpected(address.error());
  // We hold the lock, so whatever is left at the socket's name belongs to an instance that is
  // gone.
  ::unlink(address->c_str());
  auto listening = platform::listen_local(*address, 16);
  if (!listening) {
    return std::unexpected("could not listen on " + *address + ": " +
                           system_text(listening.error()));
  }
  listening_ = *listening;
  // Stored before the source is added, so it is in place for the first connection.
  arrived_ = std::move(arrived);
  listen_source_ = g_unix_fd_add(
      listening_.handle, G_IO_IN,
      [](gint ready, GIOCondition condition, gpointer self) -> gboolean {
        return on_listener_ready(ready, condition, self);
      },
      this);
  return {};
}

int SingleInstance::on_listener_ready(int fd, unsigned, void* self_pointer) {
  auto& self = *static_cast<SingleInstance*>(self_pointer);
  for (;;) {
    const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // The loop takes every waiting client and ends only when accept4 fails, so the listener has to
    // be non-blocking.
    if (client < 0) break;
    // The user is checked before a byte is read, and an unknown user counts as a stranger.
    const auto peer = platform::peer_user_id(client);
    if (!peer || *peer != platform::current_user_id()) {
      log::kelo("single instance: refused a connection from another user");
      ::close(client);
      continue;
    }
    // Allocated on its own, so the address given to GLib stays the same when `connections_`
    // changes.
    auto connection = std::make_unique<Connection>();
    connection->owner = &self;
    connection->fd = client;
    connection->source = g_unix_fd_add(
        client, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
        [](gint ready, GIOCondition condition, gpointer data) -> gboolean {
          return on_connection_ready(ready, condition, data);
        },
        connection.get());
    self.connections_.push_back(std::move(connection));
  }
  return G_SOURCE_CONTINUE;
}

int SingleInstance::on_connection_ready(int fd, unsigned, void* connection_pointer) {
  auto* connection = static_cast<Connection*>(connection_pointer);
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got > 0) {
      connection->bytes.append(buffer, static_cast<std::size_t>(got));
      // Tested after each read, so at most 1,048,576 + 4,096 bytes are ever held for one client.
      if (connection->bytes.size() > max_hand_over_bytes) {
        connection->owner->finish(connection, false);
        // finish() has freed `connection` but not its GLib source; this return value removes that.
        return G_SOURCE_REMOVE;
      }
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // Nothing more for now: the bytes so far stay in the connection until the source fires again.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    // Zero is the client's orderly end of stream; anything else here is a read error, and the
    // message is discarded.
    connection->owner->finish(connection, got == 0);
    return G_SOURCE_REMOVE;
  }
}

void SingleInstance::finish(Connection* connection, bool complete) {
  Arguments arguments;
  // Each argument ends with a NUL; a message cut short is not acted on.
  if (complete && (connection->bytes.empty() || connection->bytes.back() == '\0')) {
    std::string_view rest = connection->bytes;
    while (!rest.empty()) {
      // The last byte is known to be a NUL, so one is always found and `end + 1` stays within the
      // text.
      const auto end = rest.find('\0');
      arguments.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end + 1);
    }
  } else {
    complete = false;
    log::kelo("single instance: ignored an incomplete hand-over");
  }
  ::close(connection->fd);
  // Frees the connection, so neither this method nor its caller may use the pointer afterwards.
  std::erase_if(connections_, [connection](const auto& held) { return held.get() == connection; });
  // An empty message counts as complete and arrives as an empty argument list.
  if (complete && arrived_) arrived_(std::move(arguments));
}

}  // namespace kelo::gtk
