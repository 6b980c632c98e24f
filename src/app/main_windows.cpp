// Kelo's entry on Windows: the arguments as the system gave them (UTF-16, turned into UTF-8),
// the panel's page made by WebView2, and the program run from start to end.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/wide_text_windows.hpp"
#include "shell/win32/page_host.hpp"
#include "shell/win32/program.hpp"

#ifdef KELO_AUTOMATION
#include <fstream>

#include "platform/paths.hpp"
#include "support/path_text.hpp"
#endif

int main() {
  using namespace kelo;
  std::vector<std::string> arguments;
  int count = 0;
  if (wchar_t** given = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int at = 1; at < count; ++at) arguments.push_back(platform::narrow(given[at]));
    ::LocalFree(given);
  }
  win32::ProgramParts parts;
  parts.make_page = win32::PageHost::create;
#ifdef KELO_AUTOMATION
  // A test build started with KELO_TEST_MESSAGE_FILE writes the build failure's message there
  // instead of showing a box nobody would close.
  if (const auto file = platform::environment_text("KELO_TEST_MESSAGE_FILE")) {
    parts.show_message = [path = path_from_utf8(*file)](const std::wstring& title,
                                                        const std::wstring& text) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << platform::narrow(title) << '\n' << platform::narrow(text);
    };
  }
#endif
  return win32::run_program(arguments, std::move(parts));
}
