#include <windows.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/read.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/windows/object_handle.hpp>
#include <asio/windows/stream_handle.hpp>
#include <asio/write.hpp>
#include <filesystem>

#include "platform/private_security_windows.hpp"
#include "platform/process.hpp"
#include "platform/process_id.hpp"
#include "platform/process_tree.hpp"
#include "platform/system_error.hpp"
#include "platform/wide_text_windows.hpp"
#include "platform/windows_command_line.hpp"

namespace kelo::platform {

namespace {

namespace fs = std::filesystem;

// The exit code a process ended by kill() or end_tree() reports, as taskkill's own.
constexpr UINT killed_exit_code = 1;

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    reset();
    handle_ = std::exchange(other.handle_, nullptr);
    return *this;
  }
  ~Handle() { reset(); }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, nullptr); }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    if (handle_) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

struct PipePair {
  Handle ours;    // overlapped, for Asio
  Handle theirs;  // inheritable, for the child
};

// A pipe whose end on our side is overlapped (anonymous pipes cannot be), made as a named pipe
// under a random name nobody else can guess and so take first, open to this user alone, to no
// remote client and to no second instance.
std::expected<PipePair, DWORD> make_pipe(bool child_reads) {
  const auto random = unguessable_part();
  if (!random) return std::unexpected(static_cast<DWORD>(ERROR_INTERNAL_ERROR));
  auto security = PrivateSecurity::for_current_user();
  if (!security) return std::unexpected(security.error());
  const std::wstring name = L"\\\\.\\pipe\\kelo-child-" + *random;
  const DWORD direction = child_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
  Handle ours(::CreateNamedPipeW(
      name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536, 65536,
      0, security->attributes()));
  if (!ours) return std::unexpected(::GetLastError());
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle theirs(::CreateFileW(name.c_str(), child_reads ? GENERIC_READ : GENERIC_WRITE, 0, &inherit,
                              OPEN_EXISTING, 0, nullptr));
  if (!theirs) return std::unexpected(::GetLastError());
  return PipePair{std::move(ours), std::move(theirs)};
}

bool has_separator(const std::string& name) {
  return name.find_first_of("/\\") != std::string::npos;
}

bool ends_with_insensitive(const std::wstring& text, std::wstring_view end) {
  if (text.size() < end.size()) return false;
  return ::CompareStringOrdinal(text.data() + text.size() - end.size(),
                                static_cast<int>(end.size()), end.data(),
                                static_cast<int>(end.size()), TRUE) == CSTR_EQUAL;
}

// The program file to start: a name without a folder is looked up on PATH (with ".exe" added
// when it has no extension) when asked, as the shell would; otherwise it is taken as given.
std::expected<std::wstring, DWORD> program_file(const std::string& name, bool search_path) {
  const std::wstring wide = widen(name);
  if (!search_path || has_separator(name)) return wide;
  const std::wstring file_name = fs::path(wide).extension().empty() ? wide + L".exe" : wide;
  const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(size, L'\0');
  path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t end = std::min(path.find(L';', at), path.size());
    const std::wstring folder = path.substr(at, end - at);
    at = end + 1;
    if (folder.empty()) continue;
    const fs::path file = fs::path(folder) / file_name;
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return file.wstring();
    }
  }
  return std::unexpected(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace

const char* signal_name(int) {
  return nullptr;  // Windows ends processes with exit codes, never signals
}

struct Pipe::Stream {
  asio::windows::stream_handle handle;
};

struct ChildProcess::ExitWatch {
  asio::windows::object_handle process;
};

// Where Stream is complete.
Pipe::Pipe(std::unique_ptr<Stream> stream) : stream_(std::move(stream)) {}
Pipe::Pipe(Pipe&& other) noexcept = default;
Pipe& Pipe::operator=(Pipe&& other) noexcept = default;
Pipe::~Pipe() = default;

asio::awaitable<std::pair<std::error_code, std::size_t>> Pipe::read_some(std::span<char> buffer) {
  if (!stream_) co_return std::pair{std::error_code(asio::error::bad_descriptor), std::size_t{0}};
  auto [error, n] =
      co_await stream_->handle.async_read_some(asio::buffer(buffer.data(), buffer.size()),
                                               asio::experimental::as_tuple(asio::use_awaitable));
  // The writer's end closed reads as a broken pipe here; it is the end of the stream.
  if (error.value() == ERROR_BROKEN_PIPE) error = asio::error::eof;
  co_return std::pair{std::error_code(error), n};
}

asio::awaitable<std::error_code> Pipe::write_all(std::string_view bytes) {
  if (!stream_) co_return std::error_code(asio::error::bad_descriptor);
  auto [error, n] =
      co_await asio::async_write(stream_->handle, asio::buffer(bytes.data(), bytes.size()),
                                 asio::experimental::as_tuple(asio::use_awaitable));
  co_return std::error_code(error);
}

void Pipe::close() {
  if (!stream_) return;
  std::error_code ignored;
  stream_->handle.close(ignored);
}

std::expected<std::shared_ptr<ChildProcess>, std::string> ChildProcess::spawn(
    asio::any_io_executor executor, const std::vector<std::string>& argv, SpawnOptions options) {
  if (argv.empty()) return std::unexpected(system_text(ERROR_INVALID_PARAMETER));
  auto program = program_file(argv[0], options.search_path);
  if (!program) return std::unexpected(system_text(static_cast<int>(program.error())));
  // A batch file would be run by cmd.exe, which reads the command line by rules of its own: an
  // argument could then become a command. Only real programs are started.
  if (ends_with_insensitive(*program, L".bat") || ends_with_insensitive(*program, L".cmd")) {
    return std::unexpected("a batch file cannot be started safely with arguments: " + argv[0]);
  }
  std::wstring command_line = widen(windows_command_line(argv));

  auto out = make_pipe(false);
  if (!out) return std::unexpected(system_text(static_cast<int>(out.error())));
  auto err = make_pipe(false);
  if (!err) return std::unexpected(system_text(static_cast<int>(err.error())));
  std::optional<PipePair> in;
  Handle null_input;
  if (options.input == Input::piped) {
    auto made = make_pipe(true);
    if (!made) return std::unexpected(system_text(static_cast<int>(made.error())));
    in = std::move(*made);
  } else {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    null_input = Handle(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherit, OPEN_EXISTING, 0, nullptr));
    if (!null_input) return std::unexpected(system_text(static_cast<int>(::GetLastError())));
  }
  HANDLE child_input = in ? in->theirs.get() : null_input.get();

  // Only the three standard handles pass to the child, whatever else is inheritable just now.
  HANDLE inherited[] = {child_input, out->theirs.get(), err->theirs.get()};
  SIZE_T list_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<unsigned char> list_memory(list_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &list_size) ||
      !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof(inherited), nullptr, nullptr)) {
    return std::unexpected(system_text(static_cast<int>(::GetLastError())));
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child_input;
  startup.StartupInfo.hStdOutput = out->theirs.get();
  startup.StartupInfo.hStdError = err->theirs.get();
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION started{};
  // No console window of its own, and out of our console's Ctrl+C group; a child shown to the
  // person starts as the system starts any program.
  const DWORD own_console =
      options.shown ? DWORD{0} : DWORD{CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP};
  const DWORD flags = own_console | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  const BOOL created =
      ::CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                       nullptr, nullptr, &startup.StartupInfo, &started);
  const DWORD create_error = ::GetLastError();
  ::DeleteProcThreadAttributeList(attributes);
  if (!created) return std::unexpected(system_text(static_cast<int>(create_error)));
  ::CloseHandle(started.hThread);

  auto exit_watch =
      std::make_shared<ExitWatch>(asio::windows::object_handle(executor, started.hProcess));
  auto child = std::shared_ptr<ChildProcess>(
      new ChildProcess(executor, static_cast<int>(started.dwProcessId), std::move(exit_watch)));
  child->stdout_.emplace(
      std::make_unique<Pipe::Stream>(asio::windows::stream_handle(executor, out->ours.release())));
  child->stderr_.emplace(
      std::make_unique<Pipe::Stream>(asio::windows::stream_handle(executor, err->ours.release())));
  if (in) {
    child->stdin_.emplace(
        std::make_unique<Pipe::Stream>(asio::windows::stream_handle(executor, in->ours.release())));
  }
  return child;
}

ChildProcess::ChildProcess(asio::any_io_executor executor, int pid,
                           std::shared_ptr<ExitWatch> exit_watch)
    : executor_(std::move(executor)), pid_(pid), exit_watch_(std::move(exit_watch)) {}

// Windows keeps no zombies: closing the process handle (with the watch) is all there is to do.
ChildProcess::~ChildProcess() = default;

std::optional<ExitStatus> ChildProcess::try_reap() {
  std::lock_guard lock(reap_mutex_);
  if (status_) return status_;
  const HANDLE process = exit_watch_->process.native_handle();
  if (::WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  ExitStatus status;
  if (::GetExitCodeProcess(process, &code)) status.code = static_cast<int>(code);
  status_ = status;
  return status_;
}

asio::awaitable<ExitStatus> ChildProcess::wait() {
  for (;;) {
    if (auto status = try_reap()) co_return *status;
    auto watch = exit_watch_;
    co_await watch->process.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
  }
}

void ChildProcess::kill() {
  std::lock_guard lock(reap_mutex_);
  if (status_) return;
  ::TerminateProcess(exit_watch_->process.native_handle(), killed_exit_code);
}

void ChildProcess::end_tree() {
  std::lock_guard lock(reap_mutex_);
  if (status_) return;
  // The open handle keeps the process's number from passing to another process.
  end_process_tree(static_cast<std::uint32_t>(pid_));
  ::TerminateProcess(exit_watch_->process.native_handle(), killed_exit_code);
}

unsigned long current_process_id() {
  return static_cast<unsigned long>(::GetCurrentProcessId());
}

// Windows has no broken-pipe signal: a write to a closed pipe already fails with an error.
void keep_running_on_broken_pipes() {}

}  // namespace kelo::platform
