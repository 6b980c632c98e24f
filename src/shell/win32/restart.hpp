// Restarting the program: a new process of the same program file, with no arguments, then this
// one ends with code 0. The new process is made suspended and let run only once `before_exit`
// has let go of what it must find free (the single-instance lock), so it never meets this one.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kelo::win32 {

// Never returns when the restart happens; otherwise answers why it could not (the system's
// text), with nothing let go. The new process gets this one's environment without the variables
// named in `left_out` (which this process chose for itself, and the new one chooses afresh).
std::string start_again(const std::filesystem::path& program,
                        const std::vector<std::wstring>& left_out,
                        const std::function<void()>& before_exit);

}  // namespace kelo::win32
