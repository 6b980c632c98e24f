// Whether this Windows test runs under Wine, and the words a skip gives for what Wine leaves out.
#pragma once

#ifdef _WIN32
#include <windows.h>

namespace kelo::test {

// Wine's ntdll exports wine_get_version; Windows' does not.
inline bool under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace kelo::test
#endif
