#include <windows.h>

#include <string>
#include <vector>

#include "platform/real_path.hpp"

namespace kelo::platform {

namespace fs = std::filesystem;

namespace {

// The full path as Windows itself makes it before any disk is asked: "." and ".." taken out by
// the text, trailing dots and spaces of names dropped.
std::optional<std::wstring> full_form(const std::wstring& path) {
  for (DWORD size = MAX_PATH;;) {
    std::wstring full(size, L'\0');
    const DWORD got = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (got == 0) return std::nullopt;
    if (got < size) {
      full.resize(got);
      return full;
    }
    size = got;
  }
}

enum class Found { there, missing, unknown };

// Where the existing file or folder `path` leads, links and junctions followed, in the disk's
// own letter case.
Found final_path_of(const std::wstring& path, std::wstring& final_path) {
  const HANDLE handle =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return Found::unknown;
    // Nothing there, or a link whose end is not there: where that would be made is not known.
    return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? Found::missing
                                                                         : Found::unknown;
  }
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got =
        ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (got == 0) {
      ::CloseHandle(handle);
      return Found::unknown;
    }
    if (got < name.size()) {
      name.resize(got);
      break;
    }
    name.resize(got);
  }
  ::CloseHandle(handle);
  // The answer is in the long form: \\?\C:\… or \\?\UNC\server\share\….
  if (name.starts_with(LR"(\\?\UNC\)")) {
    final_path = L"\\" + name.substr(7);
  } else if (name.starts_with(LR"(\\?\)")) {
    final_path = name.substr(4);
  } else {
    final_path = name;
  }
  return Found::there;
}

}  // namespace

std::optional<fs::path> real_path(const fs::path& full) {
  const std::wstring& text = full.native();
  if (text.empty() || text.find(L'\0') != std::wstring::npos || !full.is_absolute()) {
    return std::nullopt;
  }
  const auto whole = full_form(text);
  if (!whole) return std::nullopt;
  // The nearest part that exists, and the names after it, last first.
  std::wstring existing = *whole;
  while (existing.size() > 1 && (existing.back() == L'\\' || existing.back() == L'/')) {
    existing.pop_back();
  }
  std::vector<std::wstring> rest;
  for (;;) {
    std::wstring final_path;
    switch (final_path_of(existing, final_path)) {
      case Found::unknown:
        return std::nullopt;
      case Found::there: {
        fs::path reached(final_path);
        for (auto name = rest.rbegin(); name != rest.rend(); ++name) reached /= *name;
        return reached;
      }
      case Found::missing:
        break;
    }
    const auto separator = existing.find_last_of(L"\\/");
    const fs::path as_path(existing);
    // The top of a disk that is not there.
    if (separator == std::wstring::npos || as_path == as_path.root_path()) return std::nullopt;
    rest.push_back(existing.substr(separator + 1));
    existing.resize(separator);
    // "C:" alone names the drive's current folder: its top is "C:\".
    if (fs::path(existing) == fs::path(existing).root_name()) existing += L'\\';
  }
}

}  // namespace kelo::platform
