// Kelo's entry on Windows: the arguments as the system gave them, the panel's page made by
// WebView2, and the program run from start to end.
#include "shell/win32/page_host.hpp"
#include "shell/win32/program.hpp"

int main() {
  using namespace kelo;
  win32::ProgramParts parts;
  parts.make_page = win32::PageHost::create;
  return win32::run_program(win32::launch_arguments(), std::move(parts));
}
