#include "platform/local_socket_posix.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/system_error.hpp"

namespace kelo::platform {

namespace {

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

unsigned current_user_id() {
  return ::geteuid();
}

}  // namespace kelo::platform
