// Whether a model fits this computer: the memory usable for models, from what the platform
// reports, and each build's fit by its size. docs/models.md gives the rules and their figures.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/memory.hpp"
#include "support/json.hpp"

namespace kelo::models {

struct ModelMemory {
  std::uint64_t total = 0;   // this computer's main memory
  std::uint64_t usable = 0;  // what a model may take of it, or of the graphics card's
};

// Main memory less what the system and the person's other programs keep (a quarter, at least
// 2 GiB), or nine tenths of the graphics card's own memory when that is more.
ModelMemory model_memory(const platform::MemoryFacts& facts);

// "fits" when the build and a fifth more for its context and working memory fit in `usable`;
// "tight" when only the build itself does; else "too big".
std::string_view fit_of(std::uint64_t size, std::uint64_t usable);

// The `memory` of a `model_options` reply: {"total", "usable"}.
OrderedJson memory_json(const ModelMemory& memory);

}  // namespace kelo::models
