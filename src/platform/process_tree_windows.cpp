#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include "platform/process.hpp"
#include "platform/process_tree.hpp"
#include "platform/wide_text_windows.hpp"

namespace kelo::platform {

namespace {

std::string system_program(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  const UINT size = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (size == 0 || size >= MAX_PATH) return {};
  return narrow(std::wstring(folder, size) + L"\\" + name);
}

// Runs a system tool to its end here, on an executor of its own; nothing when it cannot start.
std::optional<Captured> run_tool(std::vector<std::string> argv) {
  asio::io_context context;
  std::optional<Captured> result;
  asio::co_spawn(context, run_captured(std::move(argv)),
                 [&](std::exception_ptr failure, std::expected<Captured, std::string> run) {
                   if (!failure && run) result = std::move(*run);
                 });
  context.run();
  return result;
}

std::optional<std::chrono::system_clock::time_point> creation_time(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
  // 100-nanosecond steps since 1601-01-01; the Unix epoch is 11644473600 seconds later.
  const auto steps =
      (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  const auto since_1601 = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>(
      static_cast<std::int64_t>(steps));
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          since_1601 - std::chrono::seconds(11'644'473'600)));
}

// The parent each process named when it started. A parent's number may since have passed to a
// newer process, so a link is kept only when the parent started before the child.
std::optional<DWORD> parent_of(DWORD pid) {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  std::optional<DWORD> parent;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == pid) {
      parent = entry.th32ParentProcessID;
      break;
    }
  }
  ::CloseHandle(snapshot);
  if (!parent || *parent == 0) return std::nullopt;
  const auto child_start = process_start_time(pid);
  const auto parent_start = process_start_time(*parent);
  if (child_start && parent_start && *parent_start > *child_start) return std::nullopt;
  return parent;
}

}  // namespace

bool is_this_process_or_ancestor(std::uint32_t pid) {
  std::optional<DWORD> member = ::GetCurrentProcessId();
  for (int depth = 0; member && depth < 4096; ++depth) {
    if (*member == pid) return true;
    member = parent_of(*member);
  }
  return false;
}

std::optional<std::chrono::system_clock::time_point> process_start_time(std::uint32_t pid) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return std::nullopt;
  const auto started = creation_time(process);
  ::CloseHandle(process);
  return started;
}

// Node as tasklist reports it, in the CSV line it prints for a process:
// "node.exe","4242","Console","1","35,120 K".
bool is_worker_process(std::uint32_t pid,
                       std::optional<std::chrono::system_clock::time_point> recorded_at) {
  if (pid == 0 || is_this_process_or_ancestor(pid)) return false;
  if (recorded_at) {
    const auto started = process_start_time(pid);
    if (!started || *started > *recorded_at + std::chrono::seconds(2)) return false;
  }
  const auto run = run_tool({system_program(L"tasklist.exe"), "/FI",
                             "PID eq " + std::to_string(pid), "/FO", "CSV", "/NH"});
  if (!run) return false;
  std::string out = run->out;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out.find("\"node.exe\"") != std::string::npos;
}

void end_process_tree(std::uint32_t pid) {
  if (pid == 0 || is_this_process_or_ancestor(pid)) return;
  run_tool({system_program(L"taskkill.exe"), "/PID", std::to_string(pid), "/T", "/F"});
}

}  // namespace kelo::platform
