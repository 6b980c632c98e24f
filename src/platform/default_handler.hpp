// Handing a link to the desktop: the person's default handler for its scheme opens it (for an
// https link, their browser). Nothing is waited for and nothing is learned of what it shows.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kelo::platform {

// Opens `uri` with the default handler (Linux: GIO's default application for the scheme;
// Windows: the shell's default verb, in a normally shown window). The error is the system's
// text.
std::expected<void, std::string> open_with_default_handler(std::string_view uri);

// Windows only: starts the program `program` through the shell's open action in a normally shown
// window, with `parameters` as the rest of its command line. The error is the system's text.
std::expected<void, std::string> open_program(std::string_view program,
                                              std::string_view parameters);

}  // namespace kelo::platform
