#include <sys/socket.h>
#include <unistd.h>

#include <asio/experimental/as_tuple.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/local_endpoint.hpp"
#include "platform/local_socket_posix.hpp"
#include "platform/private_folder.hpp"
#include "platform/system_error.hpp"
#include "support/log.hpp"

namespace kelo::platform {

namespace {

constexpr auto busy_retry = std::chrono::milliseconds(100);
constexpr auto no_throw = asio::experimental::as_tuple(asio::use_awaitable);

std::string error_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == asio::system_category()) {
    return system_text(error.value());
  }
  return error.message();
}

}  // namespace

struct LocalStream::Connection {
  asio::local::stream_protocol::socket socket;
};

struct LocalListener::Listening {
  asio::local::stream_protocol::acceptor acceptor;
  asio::steady_timer retry;
  unsigned long long device = 0;
  unsigned long long inode = 0;
};

LocalStream::LocalStream(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}
LocalStream::LocalStream(LocalStream&& other) noexcept = default;
LocalStream& LocalStream::operator=(LocalStream&& other) noexcept = default;
LocalStream::~LocalStream() = default;

asio::awaitable<std::pair<std::error_code, std::size_t>> LocalStream::read_some(
    std::span<char> buffer) {
  auto [error, n] = co_await connection_->socket.async_read_some(
      asio::buffer(buffer.data(), buffer.size()), no_throw);
  co_return std::pair{std::error_code(error), n};
}

asio::awaitable<std::error_code> LocalStream::write_all(std::string_view bytes) {
  auto [error, n] = co_await asio::async_write(connection_->socket,
                                               asio::buffer(bytes.data(), bytes.size()), no_throw);
  co_return std::error_code(error);
}

std::expected<Peer, std::string> LocalStream::peer() const {
  const auto user = peer_user_id(connection_->socket.native_handle());
  if (!user) return std::unexpected(user.error());
  return Peer{*user == current_user_id(), "user " + std::to_string(*user)};
}

std::expected<std::string, std::string> approver_endpoint() {
  if (const char* named = std::getenv("KELO_APPROVER_SOCKET")) return std::string(named);
  auto folder = private_runtime_folder(RuntimePlaces::from_environment());
  if (!folder) return std::unexpected(folder.error());
  return (*folder / "kelo-approver").string();
}

void settle_approver_endpoint() {
  if (std::getenv("KELO_APPROVER_SOCKET") != nullptr) return;
  if (const auto path = approver_endpoint()) ::setenv("KELO_APPROVER_SOCKET", path->c_str(), 1);
}

std::expected<LocalListener, std::string> LocalListener::open(const asio::any_io_executor& executor,
                                                              std::string name) {
  auto listening = listen_local(name, SOMAXCONN);
  if (!listening) return std::unexpected(system_text(listening.error()));
  asio::local::stream_protocol::acceptor acceptor(executor);
  std::error_code error;
  acceptor.assign(asio::local::stream_protocol(), listening->handle, error);
  if (error) {
    ::close(listening->handle);
    remove_socket_file(name, *listening);
    return std::unexpected(error_text(error));
  }
  return LocalListener(
      std::make_unique<Listening>(std::move(acceptor), asio::steady_timer(executor),
                                  listening->device, listening->inode),
      std::move(name));
}

LocalListener::LocalListener(std::unique_ptr<Listening> listening, std::string name)
    : listening_(std::move(listening)), name_(std::move(name)) {}

LocalListener::LocalListener(LocalListener&& other) noexcept
    : listening_(std::move(other.listening_)), name_(std::exchange(other.name_, std::string())) {}

LocalListener::~LocalListener() {
  if (!listening_) return;
  std::error_code ignored;
  listening_->acceptor.close(ignored);
  remove_socket_file(name_, ListeningSocket{-1, listening_->device, listening_->inode});
}

asio::awaitable<std::expected<LocalStream, std::string>> LocalListener::accept() {
  auto& acceptor = listening_->acceptor;
  bool short_of_resources = false;
  for (;;) {
    const int fd =
        ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      asio::local::stream_protocol::socket socket(acceptor.get_executor());
      std::error_code error;
      socket.assign(asio::local::stream_protocol(), fd, error);
      if (error) {
        ::close(fd);
        continue;
      }
      co_return LocalStream(std::make_unique<LocalStream::Connection>(std::move(socket)));
    }
    const int error = errno;
    switch (error) {
      case EAGAIN: {
        auto [waited] = co_await acceptor.async_wait(asio::socket_base::wait_read, no_throw);
        if (waited) co_return std::unexpected(error_text(waited));
        break;
      }
      case EINTR:
      case ECONNABORTED:
      case EPROTO:
      case EPERM:
        break;  // that one connection is lost; the next may come
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM: {
        if (!short_of_resources)
          log::kelo("approvals: waiting to take a connection: " + system_text(error));
        short_of_resources = true;
        listening_->retry.expires_after(busy_retry);
        auto [waited] = co_await listening_->retry.async_wait(no_throw);
        if (waited) co_return std::unexpected(error_text(waited));
        break;
      }
      default:
        co_return std::unexpected(system_text(error));
    }
  }
}

}  // namespace kelo::platform
