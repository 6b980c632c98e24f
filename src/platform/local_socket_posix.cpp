#include "platform/local_socket.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/private_folder.hpp"
#include "platform/system_error.hpp"
#include "support/log.hpp"

namespace kelo::platform {

namespace {

constexpr auto busy_retry = std::chrono::milliseconds(100);

std::string error_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == asio::system_category()) {
    return system_text(error.value());
  }
  return error.message();
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

sockaddr_un address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

int bind_to(int fd, const sockaddr_un& address) {
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// True when a server answers on the socket file at `address`. A full backlog still counts as
// answering; only a refused connection marks the file as left behind.
bool someone_answers(const sockaddr_un& address) {
  Descriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (probe.get() < 0) return true;
  if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return true;
  }
  return errno != ECONNREFUSED;
}

// Binds, replacing a socket file nobody answers on. Returns 0 or an error number.
int bind_replacing_stale(int fd, const std::string& path) {
  const auto address = address_of(path);
  if (bind_to(fd, address) == 0) return 0;
  if (errno != EADDRINUSE) return errno;
  struct stat found {};
  if (::lstat(path.c_str(), &found) != 0 || !S_ISSOCK(found.st_mode) || someone_answers(address)) {
    return EADDRINUSE;
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
  return bind_to(fd, address) == 0 ? 0 : errno;
}

}  // namespace

bool fits_local_socket(const std::string& path) {
  return path.size() < sizeof(sockaddr_un::sun_path) && path.find('\0') == std::string::npos;
}

std::expected<ListeningSocket, int> listen_local(const std::string& path, int backlog) {
  // An empty name would bind an unnamed socket; a name must fit the address with its NUL.
  if (path.empty()) return std::unexpected(ENOENT);
  if (!fits_local_socket(path)) return std::unexpected(ENAMETOOLONG);
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return std::unexpected(errno);
  if (const int error = bind_replacing_stale(fd.get(), path); error != 0) {
    return std::unexpected(error);
  }
  // Nobody can connect before listen(), so the socket is private before it is reachable.
  struct stat made {};
  if (::chmod(path.c_str(), 0600) != 0 || ::stat(path.c_str(), &made) != 0 ||
      ::listen(fd.get(), backlog) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    return std::unexpected(error);
  }
  return ListeningSocket{fd.release(), made.st_dev, made.st_ino};
}

void remove_socket_file(const std::string& path, const ListeningSocket& socket) {
  struct stat found {};
  if (::lstat(path.c_str(), &found) == 0 && found.st_dev == socket.device &&
      found.st_ino == socket.inode) {
    ::unlink(path.c_str());
  }
}

std::expected<int, int> connect_local(const std::string& path) {
  if (!fits_local_socket(path)) return std::unexpected(ENAMETOOLONG);
  const auto address = address_of(path);
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return std::unexpected(errno);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return std::unexpected(errno);
  }
  return fd.release();
}

std::expected<unsigned, std::string> peer_user_id(int handle) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(handle, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
    return std::unexpected(system_text(errno));
  }
  return credentials.uid;
}

std::expected<std::string, std::string> approver_socket_path(const RuntimePlaces& places) {
  if (const char* named = std::getenv("KELO_APPROVER_SOCKET")) return std::string(named);
  auto folder = private_runtime_folder(places);
  if (!folder) return std::unexpected(folder.error());
  return (*folder / "kelo-approver").string();
}

void settle_approver_socket_path() {
  if (std::getenv("KELO_APPROVER_SOCKET") != nullptr) return;
  if (const auto path = approver_socket_path()) ::setenv("KELO_APPROVER_SOCKET", path->c_str(), 1);
}

std::expected<LocalListener, std::string> LocalListener::open(const asio::any_io_executor& executor,
                                                              std::string path) {
  auto listening = listen_local(path, SOMAXCONN);
  if (!listening) return std::unexpected(system_text(listening.error()));
  Descriptor fd(listening->handle);
  asio::local::stream_protocol::acceptor acceptor(executor);
  std::error_code error;
  acceptor.assign(asio::local::stream_protocol(), fd.get(), error);
  if (error) {
    ::unlink(path.c_str());
    return std::unexpected(error_text(error));
  }
  fd.release();
  return LocalListener(std::move(acceptor), asio::steady_timer(executor), std::move(path),
                       listening->device, listening->inode);
}

LocalListener::LocalListener(asio::local::stream_protocol::acceptor acceptor,
                             asio::steady_timer timer, std::string path, unsigned long long device,
                             unsigned long long inode)
    : acceptor_(std::move(acceptor)),
      retry_(std::move(timer)),
      path_(std::move(path)),
      device_(device),
      inode_(inode) {}

LocalListener::LocalListener(LocalListener&& other) noexcept
    : acceptor_(std::move(other.acceptor_)),
      retry_(std::move(other.retry_)),
      path_(std::exchange(other.path_, std::string())),
      device_(other.device_),
      inode_(other.inode_) {}

LocalListener::~LocalListener() {
  if (path_.empty()) return;
  std::error_code ignored;
  acceptor_.close(ignored);
  remove_socket_file(path_, ListeningSocket{-1, device_, inode_});
}

asio::awaitable<std::expected<LocalStream, std::string>> LocalListener::accept() {
  bool short_of_resources = false;
  for (;;) {
    const int fd =
        ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      LocalStream stream(acceptor_.get_executor());
      std::error_code error;
      stream.assign(asio::local::stream_protocol(), fd, error);
      if (error) {
        ::close(fd);
        continue;
      }
      co_return std::move(stream);
    }
    const int error = errno;
    switch (error) {
      case EAGAIN: {
        auto [waited] = co_await acceptor_.async_wait(
            asio::socket_base::wait_read, asio::experimental::as_tuple(asio::use_awaitable));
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
        retry_.expires_after(busy_retry);
        auto [waited] =
            co_await retry_.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
        if (waited) co_return std::unexpected(error_text(waited));
        break;
      }
      default:
        co_return std::unexpected(system_text(error));
    }
  }
}

unsigned current_user_id() {
  return ::geteuid();
}

std::expected<unsigned, std::string> peer_user_id(LocalStream& stream) {
  return peer_user_id(stream.native_handle());
}

}  // namespace kelo::platform
