// Writing a whole buffer to a descriptor (POSIX: for the POSIX side of the platform and the Linux
// desktop shell).
#pragma once

#include <string_view>

namespace kelo::platform {

// Writes every byte, carrying on after interruptions and short writes. False on failure, with
// errno saying why.
bool write_all(int fd, std::string_view bytes);

}  // namespace kelo::platform
