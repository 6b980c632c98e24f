#include "endpoint_fixture.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <future>
#include <regex>
#include <stdexcept>
#include <thread>

#include "common/eventually.hpp"
#include "common/run_sync.hpp"

namespace kelo::approver::test {

ApprovalClient::ApprovalClient(ApprovalClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

ApprovalClient::~ApprovalClient() {
  close();
}

#ifdef _WIN32

namespace {

constexpr DWORD client_wait_ms = 20'000;

HANDLE pipe_of(std::intptr_t fd) {
  return reinterpret_cast<HANDLE>(fd);
}

// One overlapped transfer, waited for at most 20 s; what moved, or nothing on an error or a time
// out (`timed_out` says which).
std::optional<DWORD> transfer(HANDLE pipe, bool write, void* data, DWORD size, bool& timed_out) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD moved = 0;
  const BOOL done = write ? ::WriteFile(pipe, data, size, nullptr, &overlapped)
                          : ::ReadFile(pipe, data, size, nullptr, &overlapped);
  timed_out = false;
  if (!done && ::GetLastError() != ERROR_IO_PENDING) {
    ::CloseHandle(overlapped.hEvent);
    return std::nullopt;
  }
  if (::WaitForSingleObject(overlapped.hEvent, client_wait_ms) != WAIT_OBJECT_0) {
    ::CancelIoEx(pipe, &overlapped);
    timed_out = true;
  }
  const BOOL finished = ::GetOverlappedResult(pipe, &overlapped, &moved, TRUE);
  ::CloseHandle(overlapped.hEvent);
  if (!finished || timed_out) return std::nullopt;
  return moved;
}

}  // namespace

ApprovalClient::ApprovalClient(const std::string& path) {
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring name(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), name.data(), size);
  for (;;) {
    const HANDLE pipe = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) {
      fd_ = reinterpret_cast<std::intptr_t>(pipe);
      return;
    }
    // Every instance taken: wait for the server to offer the next one.
    if (::GetLastError() != ERROR_PIPE_BUSY || !::WaitNamedPipeW(name.c_str(), client_wait_ms)) {
      return;
    }
  }
}

bool ApprovalClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    bool timed_out = false;
    const auto sent = transfer(pipe_of(fd_), true, const_cast<char*>(bytes.data()),
                               static_cast<DWORD>(bytes.size()), timed_out);
    if (!sent) return false;
    bytes.remove_prefix(*sent);
  }
  return true;
}

bool ApprovalClient::finish_writing() {
  return false;
}

std::string ApprovalClient::read_to_end() {
  std::string received;
  char buffer[4096];
  for (;;) {
    bool timed_out = false;
    const auto got = transfer(pipe_of(fd_), false, buffer, sizeof buffer, timed_out);
    if (timed_out) return "<timed out>";
    if (!got || *got == 0) return received;  // closed (a broken pipe counts as closed)
    received.append(buffer, *got);
  }
}

void ApprovalClient::close() {
  if (fd_ >= 0) ::CloseHandle(pipe_of(std::exchange(fd_, -1)));
}

#else

ApprovalClient::ApprovalClient(const std::string& path) {
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  timeval limit{20, 0};
  ::setsockopt(static_cast<int>(fd_), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(static_cast<int>(fd_), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(static_cast<int>(fd_), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    close();
}

bool ApprovalClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto sent = ::send(static_cast<int>(fd_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool ApprovalClient::finish_writing() {
  return ::shutdown(static_cast<int>(fd_), SHUT_WR) == 0;
}

std::string ApprovalClient::read_to_end() {
  std::string received;
  char buffer[4096];
  for (;;) {
    const auto got = ::recv(static_cast<int>(fd_), buffer, sizeof buffer, 0);
    if (got > 0) {
      received.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return "<timed out>";
    return received;  // closed (a reset counts as closed)
  }
}

void ApprovalClient::close() {
  if (fd_ >= 0) ::close(static_cast<int>(std::exchange(fd_, -1)));
}

#endif

std::string answered(std::string_view id, bool allow, bool remember) {
  return "{\"approvalId\":\"" + std::string(id) + "\",\"decision\":\"" +
         (allow ? "allow" : "deny") + "\",\"reason\":\"" +
         (allow ? "Approved in the Kelo app." : "Declined in the Kelo app.") +
         "\",\"remember\":" + (remember ? "true" : "false") + "}\n";
}

ApprovalEndpoint::ApprovalEndpoint() {
  add_approval_commands(
      table, approvals, shell,
      [this](std::string folder) -> asio::awaitable<std::expected<void, std::string>> {
        std::lock_guard lock(roots_mutex);
        roots.push_back(std::move(folder));
        if (root_failure) co_return std::unexpected(*root_failure);
        co_return std::expected<void, std::string>();
      });
  auto ready = std::make_shared<std::promise<std::expected<std::string, std::string>>>();
  auto opened = ready->get_future();
  server = std::make_unique<ApprovalServer>(
      runtime, approvals, shell, path,
      [ready](std::expected<std::string, std::string> result) { ready->set_value(result); });
  runtime.spawn(server->serve());
  if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    throw std::runtime_error("the approval endpoint did not open");
  }
  const auto result = opened.get();
  if (!result) throw std::runtime_error("the approval endpoint did not open: " + result.error());
}

ApprovalEndpoint::~ApprovalEndpoint() {
  // The test's clients are gone by now; let their requests be withdrawn before the runtime
  // stops, so no connection is left parked on its answer slot.
  kelo::test::eventually([this] { return pending() == 0; }, std::chrono::seconds(10),
                         std::chrono::milliseconds(5));
  runtime.stop();
}

Reply ApprovalEndpoint::answer(std::string_view id, Json decision, Json remember, Json token) {
  Json args = {{"approvalId", std::string(id)}, {"decision", std::move(decision)}};
  if (!remember.is_null()) args["remember"] = std::move(remember);
  if (!token.is_null()) args["token"] = std::move(token);
  return call(table, "answer_approval", std::move(args));
}

RecordedEvent ApprovalEndpoint::wait_for(std::string_view name, std::size_t count) {
  if (!shell.wait_for_events(name, count, std::chrono::seconds(20))) {
    throw std::runtime_error("no event " + std::string(name) + " #" + std::to_string(count));
  }
  return shell.events_named(name).at(count - 1);
}

std::string ApprovalEndpoint::shown_text(std::size_t count) {
  static const std::regex token(R"("token":"[0-9a-f]{32}")");
  return std::regex_replace(wait_for("kelo://approval", count).text, token, R"("token":"T")");
}

std::size_t ApprovalEndpoint::pending() {
  return run_sync(runtime, approvals->size());
}

std::vector<std::string> ApprovalEndpoint::applied_roots() {
  std::lock_guard lock(roots_mutex);
  return roots;
}

}  // namespace kelo::approver::test
