#include "platform/memory.hpp"

#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace kelo::platform {

namespace {

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

std::optional<std::uint64_t> leading_number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// The largest "mem_info_vram_total" of the graphics cards the kernel lists (the amdgpu driver
// reports its card's own memory there, in bytes).
std::optional<std::uint64_t> graphics_memory(const std::filesystem::path& root) {
  std::error_code error;
  std::optional<std::uint64_t> largest;
  const auto cards = root / "sys/class/drm";
  for (std::filesystem::directory_iterator it(cards, error), end; !error && it != end;
       it.increment(error)) {
    const auto name = it->path().filename().string();
    // "card0", not its outputs ("card0-HDMI-A-1").
    if (!name.starts_with("card") || name.find('-') != std::string::npos) continue;
    const auto text = read_small_file(it->path() / "device/mem_info_vram_total");
    if (!text) continue;
    const auto bytes = leading_number(*text);
    if (bytes && *bytes > 0 && (!largest || *bytes > *largest)) largest = bytes;
  }
  return largest;
}

}  // namespace

std::optional<std::uint64_t> meminfo_total(std::string_view meminfo) {
  constexpr std::string_view key = "MemTotal:";
  std::size_t at = 0;
  while (at < meminfo.size()) {
    auto end = meminfo.find('\n', at);
    if (end == std::string_view::npos) end = meminfo.size();
    auto line = meminfo.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    const auto kib = leading_number(line);
    // The kernel writes kibibytes ("kB"); anything else is not what we know how to read.
    if (!kib || line.find("kB") == std::string_view::npos || *kib == 0 ||
        *kib > std::numeric_limits<std::uint64_t>::max() / 1024) {
      return std::nullopt;
    }
    return *kib * 1024;
  }
  return std::nullopt;
}

std::optional<MemoryFacts> memory_facts(const std::filesystem::path& root) {
  const auto meminfo = read_small_file(root / "proc/meminfo");
  if (!meminfo) return std::nullopt;
  const auto total = meminfo_total(*meminfo);
  if (!total) return std::nullopt;
  return MemoryFacts{*total, graphics_memory(root)};
}

}  // namespace kelo::platform
