// The system's own wording of an error number, as other tools print it.
#pragma once

#include <string>
#include <system_error>

namespace kelo::platform {

// "No such file or directory (os error 2)": the text of an error number as this system numbers
// its errors (errno values on Linux, Win32 error codes on Windows).
std::string system_text(int error);

// The text of an error a library reports: a system error as system_text gives it; on Windows a
// C library error (std::filesystem's errno values, which Windows numbers differently) in the C
// library's words, without a number that would read as the system's.
std::string error_code_text(const std::error_code& error);

}  // namespace kelo::platform
