#include "audit/activity_tally.hpp"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "audit/app_use.hpp"

namespace kelo::audit {

namespace {

constexpr std::size_t chunk_size = 65536;
constexpr std::string_view app_id_key = "\"appId\"";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Whether `line` holds the quoted key name. Looks for its rare capital "I" with memchr rather
// than for its first character, a quotation mark, which JSON is full of.
bool names_app_id(std::string_view line) {
  constexpr std::size_t capital = 4;  // position of "I" in "\"appId\""
  std::size_t from = capital;
  while (from + (app_id_key.size() - capital) <= line.size()) {
    const void* found = std::memchr(line.data() + from, 'I', line.size() - from);
    if (!found) return false;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - line.data());
    if (at + (app_id_key.size() - capital) > line.size()) return false;
    if (line.substr(at - capital, app_id_key.size()) == app_id_key) return true;
    from = at + 1;
  }
  return false;
}

// Counts one complete line (without its LF) into `counts`.
void count_line(std::string_view line, TallyCounts& counts) {
  ++counts.total;
  if (!names_app_id(line)) return;
  auto use = read_app_use(line);
  if (!use) return;
  auto& last = counts.last_by_app[use->app_id];
  if (use->at > last) last = std::move(use->at);
}

}  // namespace

std::optional<TallyCounts> ActivityTally::update(const std::filesystem::path& log) {
  std::error_code error;
  const auto length = std::filesystem::file_size(log, error);
  if (error) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (broken_) return std::nullopt;
  try {
    return update_locked(log, length);
  } catch (...) {
    // Only running out of memory gets here, possibly halfway through the map.
    broken_ = true;
    return std::nullopt;
  }
}

std::optional<TallyCounts> ActivityTally::update_locked(const std::filesystem::path& log,
                                                        std::uint64_t length) {
  std::uint64_t offset = 0;
  TallyCounts counts;
  if (path_ && *path_ == log && offset_ <= length) {
    offset = offset_;
    counts = counts_;
  }
  if (offset < length) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(log.c_str(), "rb"));
    if (!file) return std::nullopt;
    if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0) return std::nullopt;
    std::vector<char> buffer(chunk_size);
    std::string carried;              // the start of a line whose LF has not arrived yet
    std::uint64_t position = offset;  // of the next byte to read
    while (position < length) {
      const auto wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size, length - position));
      const auto got = std::fread(buffer.data(), 1, wanted, file.get());
      if (got == 0) break;
      const std::string_view chunk(buffer.data(), got);
      std::size_t start = 0;
      while (start < chunk.size()) {
        const void* found = std::memchr(chunk.data() + start, '\n', chunk.size() - start);
        if (!found) {
          carried.append(chunk.substr(start));
          break;
        }
        const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - chunk.data());
        if (carried.empty()) {
          count_line(chunk.substr(start, lf - start), counts);
        } else {
          carried.append(chunk.substr(start, lf - start));
          count_line(carried, counts);
          carried.clear();
        }
        start = lf + 1;
        offset = position + start;
      }
      position += got;
      if (got < wanted) break;
    }
  }
  path_ = log;
  offset_ = offset;
  counts_ = counts;
  return counts;
}

ActivityTally& process_tally() {
  static ActivityTally tally;
  return tally;
}

}  // namespace kelo::audit
