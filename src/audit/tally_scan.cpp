#include "audit/tally_scan.hpp"

#include <bit>
#include <cstring>

#include "support/byte_masks.hpp"

namespace kelo::audit {

namespace {

// Lines are scanned 64 bytes at a time, one bit per byte.
constexpr std::size_t block = 64;

// The key name the scan looks for, in its quotation marks. Its capital "I" is rare in the log,
// unlike its quotation marks: the scan looks for that first.
constexpr char app_id_key[] = "\"appId\"";
constexpr std::size_t key_size = sizeof app_id_key - 1;
constexpr std::size_t capital = 4;

// The number of bits set, without relying on a popcount instruction the baseline target lacks.
int count_bits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// The bytes equal to `c` among the 64 at `bytes`.
std::uint64_t block_mask(const char* bytes, char c) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < block; i += mask_width) {
    mask |= std::uint64_t{equal_mask(bytes + i, c)} << i;
  }
  return mask;
}

}  // namespace

std::span<char> TallyScan::room(std::size_t size) {
  const std::size_t needed = waiting_ + size + block;
  if (buffer_.size() < needed) buffer_.resize(needed);
  return {buffer_.data() + waiting_, size};
}

void TallyScan::take(std::size_t size) {
  // The waiting bytes hold no LF: only the new ones can complete a line.
  const std::string_view fresh(buffer_.data() + waiting_, size);
  const auto last_lf = fresh.rfind('\n');
  if (last_lf == std::string_view::npos) {
    waiting_ += size;
    return;
  }
  const std::size_t complete = waiting_ + last_lf + 1;
  count_lines({buffer_.data(), complete});
  consumed_ += complete;
  const std::size_t rest = waiting_ + size - complete;
  std::memmove(buffer_.data(), buffer_.data() + complete, rest);
  waiting_ = rest;
}

// `lines` ends with an LF and is followed by at least one block of the buffer, so whole blocks
// can be loaded up to its end.
void TallyScan::count_lines(std::string_view lines) {
  const char* bytes = lines.data();
  const std::size_t size = lines.size();
  std::size_t pos = 0;
  std::size_t line_start = 0;
  while (pos < size) {
    std::uint64_t breaks = block_mask(bytes + pos, '\n');
    std::uint64_t capitals = block_mask(bytes + pos, 'I');
    if (size - pos < block) {
      const std::uint64_t inside = (std::uint64_t{1} << (size - pos)) - 1;
      breaks &= inside;
      capitals &= inside;
    }
    bool read_a_line = false;
    for (; capitals != 0; capitals &= capitals - 1) {
      const int bit = std::countr_zero(capitals);
      const std::size_t at = pos + static_cast<std::size_t>(bit);
      if (at < capital || size - at < key_size - capital) continue;
      if (std::memcmp(bytes + at - capital, app_id_key, key_size) != 0) continue;
      // The key holds no LF, so it lies inside one line: count the lines before that one, read
      // it, and go on after its LF.
      const std::uint64_t earlier = breaks & ((std::uint64_t{1} << bit) - 1);
      counts_.total += static_cast<std::uint64_t>(count_bits(earlier));
      const std::size_t start =
          earlier ? pos + block - static_cast<std::size_t>(std::countl_zero(earlier)) : line_start;
      const auto* lf = static_cast<const char*>(std::memchr(bytes + at, '\n', size - at));
      const auto end = static_cast<std::size_t>(lf - bytes);
      ++counts_.total;
      count_app_use({bytes + start, end - start});
      pos = line_start = end + 1;
      read_a_line = true;
      break;
    }
    if (read_a_line) continue;
    counts_.total += static_cast<std::uint64_t>(count_bits(breaks));
    if (breaks) line_start = pos + block - static_cast<std::size_t>(std::countl_zero(breaks));
    pos += block;
  }
}

void TallyScan::count_app_use(std::string_view line) {
  const auto use = reader_.read(line);
  if (!use) return;
  std::size_t hash = 0;
  for (const char c : use->app_id) hash = hash * 31 + static_cast<unsigned char>(c);
  auto& recent = recent_[hash % recent_.size()];
  if (!recent.last || recent.app_id != use->app_id) {
    // An app seen for the first time starts from "", which any time but "" replaces.
    auto& last_by_app = counts_.last_by_app;
    auto found = last_by_app.find(use->app_id);
    if (found == last_by_app.end()) found = last_by_app.emplace(use->app_id, "").first;
    recent = {found->first, &found->second};
  }
  if (use->at > *recent.last) recent.last->assign(use->at);
}

}  // namespace kelo::audit
