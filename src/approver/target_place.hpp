// Where the file a tool call acts on lies against the folder the call runs in, judged on the
// real paths (links followed, ".." taken out, a path not there yet through its nearest existing
// parent) and never on the text alone: the request's `insideCwd`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace kelo::approver {

// The path rules a request's texts are read by.
enum class PathRules { posix, windows };
#ifdef _WIN32
inline constexpr PathRules this_system = PathRules::windows;
#else
inline constexpr PathRules this_system = PathRules::posix;
#endif

// The member of a file tool's input that names what it acts on: file_path for Read, Write, Edit
// and MultiEdit, notebook_path for NotebookEdit, path for Glob and Grep; nothing for any other
// tool.
std::optional<std::string_view> target_member(std::string_view tool);

// The full path a file tool's target names, a relative one taken against `cwd`; Glob and Grep
// without a path (or with an empty one) name `cwd` itself. Nothing when the text cannot tell:
// not a file tool; a target that is missing, empty, not a string or starts with "~"; a `cwd`
// that is empty or not a full path; for Glob and Grep a pattern that is absolute or has a ".."
// segment; under the Windows rules any path holding a "/", starting with "\" or naming a drive
// without its top ("C:x").
std::optional<std::string> full_target(std::string_view tool, const Json& input,
                                       std::string_view cwd, PathRules rules = this_system);

// True when the target's real path lies inside the real `cwd`, false when it lies outside, and
// nothing when that cannot be told (see full_target; a link the system cannot follow). A target
// that `..` takes to two places (after a link, and by its text, as a tool may read it) must lie
// inside on both readings. Asks the disk: run it where blocking is allowed.
std::optional<bool> target_inside_cwd(std::string_view tool, const Json& input,
                                      std::string_view cwd);

}  // namespace kelo::approver
