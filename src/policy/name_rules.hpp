// What a name in a rules change may look like.
#pragma once

#include <string_view>

namespace kelo::policy {

// A tool or runtime id: 1 to 64 ASCII letters, digits, "-" or "_".
bool is_tool_name(std::string_view name);
bool is_runtime_name(std::string_view name);

// A model name: 1 to 200 printable ASCII characters without spaces, the double quote or the
// backslash, and never "..". So "llama3.1:8b" passes and "../x" does not.
bool is_model_name(std::string_view name);

// A working folder: not blank once trimmed, and absolute as given on this system.
bool is_root_folder(std::string_view folder);

// Whether `folder` is absolute as written on `system` ("linux": it starts with "/"; "windows": a
// drive letter, a colon and a slash or backslash, or a share's "\\").
bool is_absolute_folder(std::string_view folder, std::string_view system);

}  // namespace kelo::policy
