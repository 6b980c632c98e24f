// Finding and ending the worker left behind by an earlier run.
#pragma once

#include <cstdint>

namespace kelo::platform {

// True when `pid` names a live process whose program is Node (the worker runtime's image).
bool is_worker_process(std::uint32_t pid);

// Ends `pid` and every process descended from it, forcibly. Quiet when there is nothing to end.
void end_process_tree(std::uint32_t pid);

}  // namespace kelo::platform
