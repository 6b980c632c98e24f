#include "shell/win32/single_instance.hpp"

#include <sddl.h>

#include <fstream>
#include <sstream>

#include "kelo/settings.hpp"
#include "platform/atomic_file.hpp"
#include "platform/private_security_windows.hpp"
#include "platform/system_error.hpp"
#include "platform/wide_text_windows.hpp"
#include "support/log.hpp"
#include "support/path_text.hpp"

namespace kelo::win32 {

namespace fs = std::filesystem;

namespace {

constexpr const char* name_file = "instance-pipe";
// A launch hands over a command line, never more than this.
constexpr std::size_t max_hand_over_bytes = 1 << 20;
// How long a connected launch may take to say its arguments.
constexpr DWORD read_patience_ms = 10000;

std::string last_error_text() {
  return platform::system_text(static_cast<int>(::GetLastError()));
}

// The user a process runs as, as a SID in text; empty when it cannot be told.
std::wstring user_of_process(DWORD pid) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return {};
  HANDLE token = nullptr;
  std::wstring sid;
  if (::OpenProcessToken(process, TOKEN_QUERY, &token)) {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
    if (::GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
      wchar_t* text = nullptr;
      if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text)) {
        sid = text;
        ::LocalFree(text);
      }
    }
    ::CloseHandle(token);
  }
  ::CloseHandle(process);
  return sid;
}

bool runs_as_this_user(DWORD pid) {
  const auto ours = platform::current_user_sid();
  return ours && !ours->empty() && user_of_process(pid) == *ours;
}

std::expected<HANDLE, std::string> make_pipe(const std::wstring& name,
                                             platform::PrivateSecurity& security, bool first) {
  const HANDLE pipe = ::CreateNamedPipeW(
      name.c_str(),
      PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, 4096, 65536, 0, security.attributes());
  if (pipe == INVALID_HANDLE_VALUE) return std::unexpected(last_error_text());
  return pipe;
}

// Waits for an overlapped operation on `handle`, or for `stop`; false when stopped, failed or
// out of time (the operation is then cancelled).
bool finish(HANDLE handle, OVERLAPPED& operation, HANDLE stop, DWORD patience, DWORD& moved) {
  const HANDLE events[] = {operation.hEvent, stop};
  const DWORD woke = ::WaitForMultipleObjects(2, events, FALSE, patience);
  if (woke != WAIT_OBJECT_0) {
    ::CancelIoEx(handle, &operation);
    ::GetOverlappedResult(handle, &operation, &moved, TRUE);
    return false;
  }
  return ::GetOverlappedResult(handle, &operation, &moved, FALSE) != FALSE;
}

SingleInstance::Arguments split(const std::string& bytes) {
  SingleInstance::Arguments arguments;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const auto end = rest.find('\0');
    arguments.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return arguments;
}

}  // namespace

SingleInstance::SingleInstance(HANDLE mutex, fs::path folder)
    : mutex_(mutex), folder_(std::move(folder)) {}

std::expected<std::unique_ptr<SingleInstance>, std::string> SingleInstance::claim(fs::path folder) {
  const auto sid = platform::current_user_sid();
  if (!sid)
    return std::unexpected("could not tell this user: " + platform::system_text(sid.error()));
  auto security = platform::PrivateSecurity::for_current_user();
  if (!security) {
    return std::unexpected("could not make the instance lock: " +
                           platform::system_text(static_cast<int>(security.error())));
  }
  // "Local\": this session's namespace, so each signed-in session has its own Kelo.
  const std::wstring name =
      L"Local\\" + platform::widen(settings::app_identifier) + L".instance-" + *sid;
  const HANDLE mutex = ::CreateMutexW(security->attributes(), FALSE, name.c_str());
  if (mutex == nullptr) {
    return std::unexpected("could not make the instance lock: " + last_error_text());
  }
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return nullptr;
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(mutex, std::move(folder)));
}

std::expected<void, std::string> SingleInstance::listen(std::function<void(Arguments)> arrived) {
  auto security = platform::PrivateSecurity::for_current_user();
  if (!security) return std::unexpected(platform::system_text(static_cast<int>(security.error())));
  const auto sid = platform::current_user_sid();
  const auto random = platform::unguessable_part();
  if (!sid || !random) return std::unexpected("no private name for the instance pipe");
  pipe_name_ = L"\\\\.\\pipe\\kelo-instance-" + *sid + L"-" + *random;
  auto first = make_pipe(pipe_name_, *security, true);
  if (!first) return std::unexpected(first.error());
  if (auto written = platform::replace_file(folder_ / name_file, platform::narrow(pipe_name_));
      !written) {
    ::CloseHandle(*first);
    return std::unexpected("could not keep the instance pipe's name: " + written.error());
  }
  arrived_ = std::move(arrived);
  stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  server_ = std::thread([this, pipe = *first] { serve(pipe); });
  return {};
}

void SingleInstance::serve(HANDLE pipe) {
  auto security = platform::PrivateSecurity::for_current_user();
  OVERLAPPED operation{};
  operation.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  while (pipe != INVALID_HANDLE_VALUE) {
    ::ResetEvent(operation.hEvent);
    DWORD moved = 0;
    bool connected = ::ConnectNamedPipe(pipe, &operation) != FALSE;
    if (!connected) {
      const DWORD error = ::GetLastError();
      // A launch may have come, said its arguments and gone before the wait began: what it
      // wrote is still there to read.
      if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) {
        connected = true;
      } else if (error == ERROR_IO_PENDING) {
        connected = finish(pipe, operation, stop_, INFINITE, moved);
      }
    }
    if (::WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0) break;
    // The next instance is there before this one is read, so a launch never finds no pipe.
    HANDLE next = INVALID_HANDLE_VALUE;
    if (security) {
      if (auto made = make_pipe(pipe_name_, *security, false)) {
        next = *made;
      } else {
        log::kelo("later launches cannot reach this one any more: " + made.error());
      }
    }
    ULONG client = 0;
    if (connected && ::GetNamedPipeClientProcessId(pipe, &client) && runs_as_this_user(client)) {
      std::string bytes;
      bool complete = false;
      char buffer[4096];
      for (;;) {
        ::ResetEvent(operation.hEvent);
        BOOL read = ::ReadFile(pipe, buffer, sizeof buffer, nullptr, &operation);
        if (!read && ::GetLastError() != ERROR_IO_PENDING) {
          complete = ::GetLastError() == ERROR_BROKEN_PIPE;
          break;
        }
        if (!finish(pipe, operation, stop_, read_patience_ms, moved)) {
          complete = ::GetLastError() == ERROR_BROKEN_PIPE;
          break;
        }
        bytes.append(buffer, moved);
        if (bytes.size() > max_hand_over_bytes) break;
      }
      // Each argument ends with a NUL; a message cut short is not acted on.
      if (complete && (bytes.empty() || bytes.back() == '\0')) {
        if (arrived_) arrived_(split(bytes));
      } else {
        log::kelo("single instance: ignored an incomplete hand-over");
      }
    } else if (connected) {
      log::kelo("single instance: refused a connection from another user");
    }
    ::DisconnectNamedPipe(pipe);
    ::CloseHandle(pipe);
    pipe = next;
  }
  if (pipe != INVALID_HANDLE_VALUE) ::CloseHandle(pipe);
  ::CloseHandle(operation.hEvent);
}

std::expected<void, std::string> SingleInstance::hand_over(const fs::path& folder,
                                                           const Arguments& arguments,
                                                           std::chrono::milliseconds patience) {
  std::string message;
  for (const auto& argument : arguments) {
    message += argument;
    message.push_back('\0');
  }
  // The first instance may hold the mutex but not serve its pipe yet.
  const auto give_up = std::chrono::steady_clock::now() + patience;
  std::string failure = "no pipe is served yet";
  for (;;) {
    std::ifstream in(folder / name_file, std::ios::binary);
    std::stringstream name;
    name << in.rdbuf();
    const std::wstring pipe_name = platform::widen(name.str());
    // Identification only: the running instance may tell who this is, never act as this user.
    const HANDLE pipe =
        pipe_name.empty()
            ? INVALID_HANDLE_VALUE
            : ::CreateFileW(pipe_name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) {
      ULONG server = 0;
      if (!::GetNamedPipeServerProcessId(pipe, &server) || !runs_as_this_user(server)) {
        ::CloseHandle(pipe);
        return std::unexpected("could not reach the running Kelo: its pipe is not this user's");
      }
      // The person started this launch: the running one may bring its panel to the front.
      ::AllowSetForegroundWindow(server);
      DWORD written = 0;
      const BOOL wrote =
          message.empty() ||
          ::WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
      const std::string error = wrote ? std::string() : last_error_text();
      ::CloseHandle(pipe);
      if (!wrote) return std::unexpected("could not reach the running Kelo: " + error);
      return {};
    }
    if (!pipe_name.empty()) {
      const DWORD error = ::GetLastError();
      failure = platform::system_text(static_cast<int>(error));
      if (error == ERROR_PIPE_BUSY) ::WaitNamedPipeW(pipe_name.c_str(), 200);
    }
    if (std::chrono::steady_clock::now() >= give_up) {
      return std::unexpected("could not reach the running Kelo: " + failure);
    }
    ::Sleep(50);
  }
}

void SingleInstance::release() {
  if (stop_ != nullptr) {
    ::SetEvent(stop_);
    if (server_.joinable()) server_.join();
    ::CloseHandle(stop_);
    stop_ = nullptr;
    std::error_code ignored;
    fs::remove(folder_ / name_file, ignored);
  }
  if (mutex_ != nullptr) {
    ::CloseHandle(mutex_);
    mutex_ = nullptr;
  }
}

SingleInstance::~SingleInstance() {
  release();
}

}  // namespace kelo::win32
