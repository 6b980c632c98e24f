#include "endpoint_fixture.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <stdexcept>
#include <thread>

#include "common/eventually.hpp"
#include "common/run_sync.hpp"

namespace kelo::approver::test {

ApprovalClient::ApprovalClient(const std::string& path) {
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  timeval limit{20, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) close();
}

ApprovalClient::ApprovalClient(ApprovalClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

ApprovalClient::~ApprovalClient() {
  close();
}

bool ApprovalClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void ApprovalClient::finish_writing() {
  ::shutdown(fd_, SHUT_WR);
}

std::string ApprovalClient::read_to_end() {
  std::string received;
  char buffer[4096];
  for (;;) {
    const auto got = ::recv(fd_, buffer, sizeof buffer, 0);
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
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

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
      approvals, shell, path,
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

Reply ApprovalEndpoint::answer(std::string_view id, Json decision, Json remember) {
  Json args = {{"approvalId", std::string(id)}, {"decision", std::move(decision)}};
  if (!remember.is_null()) args["remember"] = std::move(remember);
  return call(table, "answer_approval", std::move(args));
}

RecordedEvent ApprovalEndpoint::wait_for(std::string_view name, std::size_t count) {
  if (!shell.wait_for_events(name, count, std::chrono::seconds(20))) {
    throw std::runtime_error("no event " + std::string(name) + " #" + std::to_string(count));
  }
  return shell.events_named(name).at(count - 1);
}

std::size_t ApprovalEndpoint::pending() {
  return run_sync(runtime, approvals->size());
}

std::vector<std::string> ApprovalEndpoint::applied_roots() {
  std::lock_guard lock(roots_mutex);
  return roots;
}

}  // namespace kelo::approver::test
