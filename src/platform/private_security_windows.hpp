// A security descriptor that lets this user alone in (full access, nothing inherited from the
// folder), for the files and pipes that Linux makes with mode 0600. Only the *_windows.cpp files
// include this.
#pragma once

#include <windows.h>

#include <expected>
#include <memory>
#include <string>

namespace kelo::platform {

// This process's user as a SID in text ("S-1-5-21-…"). The error is the system's error code.
std::expected<std::wstring, DWORD> current_user_sid();

// Text nobody can guess: 32 lower-case hexadecimal digits from the system's random generator
// (128 bits), for names another user must not be able to take first. The error is the system's
// status.
std::expected<std::wstring, long> unguessable_part();

class PrivateSecurity {
 public:
  // The error is the system's error code.
  static std::expected<PrivateSecurity, DWORD> for_current_user();

  // For CreateFileW and CreateNamedPipeW; the handle is not inherited.
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
  // Puts this descriptor's access list on an open object (a file left at the name, say), opened
  // with WRITE_DAC. The error is the system's error code.
  DWORD apply_to_file(HANDLE file) const;

 private:
  struct Free {
    void operator()(void* memory) const { ::LocalFree(memory); }
  };
  std::unique_ptr<void, Free> descriptor_;
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace kelo::platform
