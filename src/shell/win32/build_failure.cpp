#include "shell/win32/build_failure.hpp"

#include "kelo/settings.hpp"
#include "platform/wide_text_windows.hpp"
#include "support/log.hpp"

namespace kelo::win32 {

std::wstring build_failure_message(const PageHostFailure& failure) {
  const std::wstring product = platform::widen(settings::product_name);
  if (failure.runtime_missing) {
    return product +
           L" needs the Microsoft Edge WebView2 Runtime to show its window, and it is not "
           L"installed on this computer.\n\nGet the Evergreen WebView2 Runtime from "
           L"Microsoft at https://developer.microsoft.com/microsoft-edge/webview2/ , install "
           L"it, then start " +
           product + L" again.";
  }
  return product + L" could not show its window: " + platform::widen(failure.sentence) +
         L"\n\nInstalling or repairing the Microsoft Edge WebView2 Runtime "
         L"(https://developer.microsoft.com/microsoft-edge/webview2/) usually mends this; then "
         L"start " +
         product + L" again.";
}

int report_build_failure(const PageHostFailure& failure) {
  // The log first: the box may never be seen.
  log::kelo("error while building " + std::string(settings::product_name) + ": " +
            failure.sentence);
  const std::wstring title = platform::widen(settings::product_name);
  const std::wstring text = build_failure_message(failure);
  ::MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return build_failure_exit_code;
}

}  // namespace kelo::win32
