// This process's id, as the system numbers it.
#pragma once

#include <unistd.h>

namespace kelo::platform {

inline unsigned long current_process_id() {
  return static_cast<unsigned long>(::getpid());
}

}  // namespace kelo::platform
