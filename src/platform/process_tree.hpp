// Finding and ending the worker left behind by an earlier run.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace kelo::platform {

// True when `pid` names a live process whose program is Node (the worker runtime's image) and
// that is neither this process nor one of its ancestors. With `recorded_at`, the moment its
// number was written down, the process must also have started no later than that: one that
// started after it (its number reused, after a reboot for instance) is another program.
bool is_worker_process(std::uint32_t pid,
                       std::optional<std::chrono::system_clock::time_point> recorded_at = {});

// True for this process and each of its ancestors.
bool is_this_process_or_ancestor(std::uint32_t pid);

// When `pid` started, as far as the system tells (to the second at best); nothing when it
// cannot be read.
std::optional<std::chrono::system_clock::time_point> process_start_time(std::uint32_t pid);

// Ends `pid` and every process descended from it, forcibly. Quiet when there is nothing to end;
// never ends this process or one of its ancestors.
void end_process_tree(std::uint32_t pid);

}  // namespace kelo::platform
