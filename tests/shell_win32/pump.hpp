// Runs this thread's messages until `holds` answers true or `timeout` has passed; answers
// whether it came true. The UI parts under test do their work in these messages.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <chrono>

namespace kelo::win32::test {

template <class Holds>
bool pump_until(Holds holds, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    if (holds()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= give_up) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - now);
    ::MsgWaitForMultipleObjects(
        0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 50)), QS_ALLINPUT);
  }
}

// Runs what is already queued for this thread.
inline void pump() {
  pump_until([] { return false; }, std::chrono::milliseconds(0));
}

// COM, single-threaded, for the test's thread: the shell's UI thread has it.
class ComForTest {
 public:
  ComForTest() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComForTest() { ::CoUninitialize(); }
};

}  // namespace kelo::win32::test
