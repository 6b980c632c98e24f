// The system's own wording of an error number, as other tools print it.
#pragma once

#include <string>

namespace kelo::platform {

// "No such file or directory (os error 2)": the text of an error number as this system numbers
// its errors (errno values on Linux, Win32 error codes on Windows).
std::string system_text(int error);

}  // namespace kelo::platform
