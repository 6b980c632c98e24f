// This process's id, as the system numbers it.
#pragma once

namespace kelo::platform {

unsigned long current_process_id();

}  // namespace kelo::platform
