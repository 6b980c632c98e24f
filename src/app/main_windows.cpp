// Kelo's entry on Windows: the arguments as the system gave them (UTF-16, turned into UTF-8),
// the panel's page made by WebView2, and the program run from start to end.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/wide_text_windows.hpp"
#include "shell/win32/page_host.hpp"
#include "shell/win32/program.hpp"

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
  return win32::run_program(arguments, std::move(parts));
}
