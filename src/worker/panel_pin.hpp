// Keeps the panel in view while the person signs in: moved to the top-right corner of its
// monitor's work area and kept above other windows, then put back where it was.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "shell/shell.hpp"

namespace kelo::worker {

// Where a pinned panel goes: `margin` (24 logical pixels at the monitor's scale, rounded toward
// zero) in from the right and top edges of the work area.
std::pair<std::int32_t, std::int32_t> pinned_position(const PanelGeometry& geometry);

class PanelPin {
 public:
  // Moves the panel to its pinned place when the desktop can tell where it is, remembering
  // where it was unless a place is remembered already; keeps it above in every case.
  void pin(Shell& shell);

  // Moves the panel back to the remembered place, if any, and stops keeping it above.
  void unpin(Shell& shell);

 private:
  std::mutex mutex_;
  std::optional<std::pair<std::int32_t, std::int32_t>> saved_;
};

}  // namespace kelo::worker
