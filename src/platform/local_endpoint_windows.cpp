#include <windows.h>

#include <sddl.h>
#include <asio/async_result.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/windows/overlapped_ptr.hpp>
#include <asio/windows/stream_handle.hpp>
#include <asio/write.hpp>
#include <memory>

#include "platform/local_endpoint.hpp"
#include "platform/paths.hpp"
#include "platform/private_security_windows.hpp"
#include "platform/system_error.hpp"
#include "platform/wide_text_windows.hpp"

namespace kelo::platform {

namespace {

constexpr auto no_throw = asio::experimental::as_tuple(asio::use_awaitable);
constexpr DWORD pipe_buffer = 65536;

std::string error_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == asio::system_category()) {
    return system_text(error.value());
  }
  return error.message();
}

// The user a process runs as, as a SID in text ("S-1-5-21-…"); nothing when it cannot be read.
std::optional<std::wstring> user_of(HANDLE process) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
  const BOOL got = ::GetTokenInformation(token, TokenUser, buffer.get(), size, &size);
  ::CloseHandle(token);
  if (!got) return std::nullopt;
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text)) {
    return std::nullopt;
  }
  std::wstring sid(text);
  ::LocalFree(text);
  return sid;
}

// One instance of the pipe, waiting for a client: open to this user alone, never to a remote
// client; the first instance also claims the name, so a second server cannot share it.
std::expected<HANDLE, DWORD> make_instance(const std::wstring& name, PrivateSecurity& security,
                                           bool first) {
  const HANDLE pipe = ::CreateNamedPipeW(
      name.c_str(),
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, pipe_buffer, pipe_buffer, 0, security.attributes());
  if (pipe == INVALID_HANDLE_VALUE) return std::unexpected(::GetLastError());
  return pipe;
}

}  // namespace

struct LocalStream::Connection {
  asio::windows::stream_handle pipe;
};

struct LocalListener::Listening {
  asio::windows::stream_handle waiting;  // the instance the next client connects to
  std::wstring name;
  PrivateSecurity security;
};

LocalStream::LocalStream(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}
LocalStream::LocalStream(LocalStream&& other) noexcept = default;
LocalStream& LocalStream::operator=(LocalStream&& other) noexcept = default;
LocalStream::~LocalStream() = default;

asio::awaitable<std::pair<std::error_code, std::size_t>> LocalStream::read_some(
    std::span<char> buffer) {
  auto [error, n] = co_await connection_->pipe.async_read_some(
      asio::buffer(buffer.data(), buffer.size()), no_throw);
  // A client that closed its end reads as a broken pipe: the end of the stream.
  if (error.value() == ERROR_BROKEN_PIPE || error.value() == ERROR_PIPE_NOT_CONNECTED) {
    error = asio::error::eof;
  }
  co_return std::pair{std::error_code(error), n};
}

asio::awaitable<std::error_code> LocalStream::write_all(std::string_view bytes) {
  auto [error, n] = co_await asio::async_write(connection_->pipe,
                                               asio::buffer(bytes.data(), bytes.size()), no_throw);
  co_return std::error_code(error);
}

std::expected<Peer, std::string> LocalStream::peer() const {
  ULONG pid = 0;
  if (!::GetNamedPipeClientProcessId(
          const_cast<asio::windows::stream_handle&>(connection_->pipe).native_handle(), &pid)) {
    return std::unexpected(system_text(static_cast<int>(::GetLastError())));
  }
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return std::unexpected(system_text(static_cast<int>(::GetLastError())));
  const auto theirs = user_of(process);
  ::CloseHandle(process);
  const auto ours = user_of(::GetCurrentProcess());
  if (!theirs || !ours) return std::unexpected(system_text(static_cast<int>(::GetLastError())));
  return Peer{*theirs == *ours, "process " + std::to_string(pid) + " (" + narrow(*theirs) + ")"};
}

namespace {

bool approver_name_set() {
  wchar_t probe = 0;
  ::SetLastError(ERROR_SUCCESS);
  return ::GetEnvironmentVariableW(L"KELO_APPROVER_SOCKET", &probe, 1) > 0 ||
         ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

// A name of this user's own that nobody else can take first: any user of this computer may
// create a pipe under any name nobody serves yet, and could then take every request and answer
// "allow". So the name carries this user's SID and a random part chosen at each start.
std::expected<std::string, std::string> private_approver_name() {
  const auto sid = current_user_sid();
  if (!sid) return std::unexpected(system_text(static_cast<int>(sid.error())));
  const auto random = unguessable_part();
  if (!random) {
    return std::unexpected("no random name for the approval pipe: status " +
                           std::to_string(random.error()));
  }
  return narrow(LR"(\\.\pipe\kelo-approver-)" + *sid + L"-" + *random);
}

}  // namespace

std::expected<std::string, std::string> approver_endpoint() {
  // Set (even empty), it is the answer.
  if (approver_name_set()) return environment_text("KELO_APPROVER_SOCKET").value_or("");
  return private_approver_name();
}

void settle_approver_endpoint() {
  if (approver_name_set()) return;
  // The worker inherits the variable, so it connects to the name chosen here.
  if (const auto name = private_approver_name()) {
    ::SetEnvironmentVariableW(L"KELO_APPROVER_SOCKET", widen(*name).c_str());
  }
}

std::expected<LocalListener, std::string> LocalListener::open(const asio::any_io_executor& executor,
                                                              std::string name) {
  if (name.empty()) return std::unexpected(system_text(ERROR_INVALID_NAME));
  auto security = PrivateSecurity::for_current_user();
  if (!security) return std::unexpected(system_text(static_cast<int>(security.error())));
  std::wstring wide = widen(name);
  // A live server holds the name: the first instance is refused with "access denied" (or "pipe
  // busy"); a dead server's instances went with its process, so nothing is left to replace.
  auto first = make_instance(wide, *security, true);
  if (!first) return std::unexpected(system_text(static_cast<int>(first.error())));
  // Where the first-instance flag is not honoured (Wine), another server's instances are still
  // counted: ours must be the only one.
  DWORD instances = 0;
  if (::GetNamedPipeHandleStateW(*first, nullptr, &instances, nullptr, nullptr, nullptr, 0) &&
      instances > 1) {
    ::CloseHandle(*first);
    return std::unexpected(system_text(ERROR_ACCESS_DENIED));
  }
  auto listening = std::make_unique<Listening>(Listening{
      asio::windows::stream_handle(executor, *first), std::move(wide), std::move(*security)});
  return LocalListener(std::move(listening), std::move(name));
}

LocalListener::LocalListener(std::unique_ptr<Listening> listening, std::string name)
    : listening_(std::move(listening)), name_(std::move(name)) {}

LocalListener::LocalListener(LocalListener&& other) noexcept
    : listening_(std::move(other.listening_)), name_(std::exchange(other.name_, std::string())) {}

// Closing the waiting instance is all: a pipe's name goes with its last instance.
LocalListener::~LocalListener() = default;

asio::awaitable<std::expected<LocalStream, std::string>> LocalListener::accept() {
  for (;;) {
    auto& waiting = listening_->waiting;
    if (!waiting.is_open()) co_return std::unexpected(system_text(ERROR_INVALID_HANDLE));
    auto [error, ignored] =
        co_await asio::async_initiate<decltype(no_throw), void(std::error_code, std::size_t)>(
            [&waiting](auto handler) {
              asio::windows::overlapped_ptr operation(waiting.get_executor(), std::move(handler));
              const BOOL connected = ::ConnectNamedPipe(waiting.native_handle(), operation.get());
              const DWORD result = connected ? ERROR_SUCCESS : ::GetLastError();
              if (result == ERROR_IO_PENDING) {
                operation.release();
              } else if (result == ERROR_SUCCESS || result == ERROR_PIPE_CONNECTED) {
                operation.complete(std::error_code(), 0);  // the client came before the call
              } else {
                operation.complete(
                    std::error_code(static_cast<int>(result), asio::system_category()), 0);
              }
            },
            no_throw);
    (void)ignored;
    if (error == asio::error::operation_aborted) co_return std::unexpected(error_text(error));
    // The next instance is there before this one is handed out, so the name never lapses.
    auto next = make_instance(listening_->name, listening_->security, false);
    if (!next) co_return std::unexpected(system_text(static_cast<int>(next.error())));
    asio::windows::stream_handle taken(std::move(waiting));
    listening_->waiting = asio::windows::stream_handle(taken.get_executor(), *next);
    if (error) {
      // A client that came and went before it was taken: that one connection is lost.
      if (error.value() == ERROR_NO_DATA || error.value() == ERROR_BROKEN_PIPE) continue;
      co_return std::unexpected(error_text(error));
    }
    co_return LocalStream(std::make_unique<LocalStream::Connection>(std::move(taken)));
  }
}

}  // namespace kelo::platform
