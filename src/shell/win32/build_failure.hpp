// When the panel's page cannot be made (most often: no WebView2 Runtime on this computer), the
// program says so and ends: the line "error while building Kelo: …" goes to the log first, then
// a message box tells the person in plain words what is missing and where to get it.
#pragma once

#include <string>

#include "shell/win32/page_host.hpp"

namespace kelo::win32 {

// The exit code of a program that could not be built.
inline constexpr int build_failure_exit_code = 1;

// The message box's text for `failure`.
std::wstring build_failure_message(const PageHostFailure& failure);

// Logs the failure, shows the message in a box (waiting until the person closes it) and answers
// the exit code.
int report_build_failure(const PageHostFailure& failure);

}  // namespace kelo::win32
