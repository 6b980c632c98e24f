// How much memory this computer has for running models: its main memory and, when a graphics
// card with memory of its own is found, that card's memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kelo::platform {

struct MemoryFacts {
  std::uint64_t total = 0;           // main memory, bytes
  std::optional<std::uint64_t> gpu;  // the largest graphics memory found, bytes
};

// The facts as the system reports them; nothing when it does not say how much memory there is.
// On Linux `root` is where the system's own files are read from ("/"; tests give a folder of
// their own); Windows reports through calls and has no use for it.
std::optional<MemoryFacts> memory_facts(const std::filesystem::path& root = "/");

// The "MemTotal" of a /proc/meminfo text, in bytes; nothing when it has no readable one (Linux).
std::optional<std::uint64_t> meminfo_total(std::string_view meminfo);

}  // namespace kelo::platform
