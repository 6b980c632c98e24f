#include "audit/tally_pass.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace kelo::audit {

namespace {

// How a part ended.
struct PartEnd {
  std::optional<std::uint64_t> after_last_line;  // nothing when it counted no line
  bool whole = false;  // it read on to its last line's LF or to the end: the next part follows
};

struct Part {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::uint64_t length = 0;  // of the log: no part reads beyond it
  bool at_line_start = false;
};

// Counts into `counts` the complete lines that start in [part.begin, part.end).
std::optional<PartEnd> count_part(const std::filesystem::path& log, const Part& part,
                                  std::size_t chunk_bytes, TallyCounts& counts) {
  std::ifstream file;
  // Chunks go straight into the scan's buffer, not through the stream's own.
  file.rdbuf()->pubsetbuf(nullptr, 0);
  file.open(log, std::ios::binary);
  if (!file) return std::nullopt;
  // A part that may begin inside a line reads from the byte before: a line starts at its
  // beginning only when that byte is an LF.
  std::uint64_t position = part.at_line_start ? part.begin : part.begin - 1;
  if (!file.seekg(static_cast<std::streamoff>(position))) return std::nullopt;
  TallyScan scan(counts);
  std::optional<std::uint64_t> first_line;  // where the part's first line starts, once found
  if (part.at_line_start) first_line = part.begin;
  auto ended = [&](bool whole) {
    PartEnd end{std::nullopt, whole};
    if (scan.consumed() > 0) end.after_last_line = *first_line + scan.consumed();
    return end;
  };
  while (position < part.length) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk_bytes, part.length - position));
    const auto room = scan.room(wanted);
    file.read(room.data(), static_cast<std::streamsize>(wanted));
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got == 0) return ended(false);
    const std::string_view fresh(room.data(), got);
    std::size_t from = 0;
    if (!first_line) {
      // Bytes up to the first LF end a line that started in the part before.
      const auto lf = fresh.find('\n');
      if (lf == std::string_view::npos) {
        position += got;
        if (got < wanted) return ended(false);
        continue;
      }
      from = lf + 1;
      first_line = position + from;
      if (*first_line >= part.end) return ended(true);
    }
    // From `end` on, only the line holding byte end - 1 is still the part's: up to its LF.
    std::size_t to = got;
    bool last = false;
    if (position + got >= part.end) {
      const std::uint64_t holder = part.end - 1;
      const std::size_t search_from =
          holder >= position ? std::max<std::size_t>(from, holder - position) : from;
      if (const auto lf = fresh.find('\n', search_from); lf != std::string_view::npos) {
        to = lf + 1;
        last = true;
      }
    }
    if (from > 0) std::memmove(room.data(), room.data() + from, to - from);
    scan.take(to - from);
    position += got;
    if (last) return ended(true);
    if (got < wanted) return ended(false);
  }
  return ended(true);
}

// A part after the first, counted into counts of its own by whoever starts it first: a thread
// of the pool, or the caller once its own part is done.
class LaterPart {
 public:
  LaterPart(std::filesystem::path log, const Part& part, std::size_t chunk_bytes)
      : log_(std::move(log)), part_(part), chunk_bytes_(chunk_bytes) {}

  // Counts the part unless someone has started it already.
  void count_unless_started() {
    {
      std::lock_guard lock(mutex_);
      if (state_ != State::waiting) return;
      state_ = State::counting;
    }
    std::optional<PartEnd> end;
    std::exception_ptr failure;
    try {
      end = count_part(log_, part_, chunk_bytes_, counts);
    } catch (...) {
      failure = std::current_exception();  // out of memory: the caller gets it in `finish`
    }
    std::lock_guard lock(mutex_);
    end_ = end;
    failure_ = failure;
    state_ = State::counted;
    counted_.notify_all();
  }

  // How the part ended, once counted: here when no one has started it, else after waiting for
  // the thread that did.
  std::optional<PartEnd> finish() {
    count_unless_started();
    std::unique_lock lock(mutex_);
    counted_.wait(lock, [&] { return state_ == State::counted; });
    if (failure_) std::rethrow_exception(failure_);
    return end_;
  }

  TallyCounts counts;

 private:
  enum class State { waiting, counting, counted };

  const std::filesystem::path log_;
  const Part part_;
  const std::size_t chunk_bytes_;
  std::mutex mutex_;
  std::condition_variable counted_;
  State state_ = State::waiting;
  std::optional<PartEnd> end_;
  std::exception_ptr failure_;
};

// Adds what a later part counted to what came before it.
void join(TallyCounts& counts, TallyCounts&& later) {
  counts.total += later.total;
  for (auto& [app, at] : later.last_by_app) {
    if (const auto found = counts.last_by_app.find(app); found == counts.last_by_app.end()) {
      counts.last_by_app.emplace(app, std::move(at));
    } else if (at > found->second) {
      found->second = std::move(at);
    }
  }
}

}  // namespace

std::optional<std::uint64_t> count_log(const std::filesystem::path& log, std::uint64_t offset,
                                       std::uint64_t length, TallyCounts& counts,
                                       const PostToPool& post, const PassLimits& limits) {
  if (offset >= length) return offset;
  const std::uint64_t span = length - offset;
  const std::uint64_t by_size = span / std::max<std::uint64_t>(limits.min_part_bytes, 1);
  const auto parts = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(by_size, 1, std::max(limits.max_parts, 1u)));
  auto part = [&](std::size_t i) {
    return Part{offset + span * i / parts, offset + span * (i + 1) / parts, length, i == 0};
  };

  // The later parts go to the pool. Its tasks keep them alive: a task may run after the caller
  // has counted the part itself and gone.
  std::vector<std::shared_ptr<LaterPart>> later;
  for (std::size_t i = 1; i < parts; ++i) {
    later.push_back(std::make_shared<LaterPart>(log, part(i), limits.chunk_bytes));
    post([offered = later.back()] { offered->count_unless_started(); });
  }
  const auto first = count_part(log, part(0), limits.chunk_bytes, counts);
  std::vector<std::optional<PartEnd>> later_ends;
  for (const auto& counted : later) later_ends.push_back(counted->finish());
  if (!first) return std::nullopt;
  for (const auto& end : later_ends) {
    if (!end) return std::nullopt;
  }

  // Joined in order, up to the first part that could not read to its end.
  std::uint64_t after = first->after_last_line.value_or(offset);
  bool follows = first->whole;
  for (std::size_t i = 0; i < later_ends.size() && follows; ++i) {
    join(counts, std::move(later[i]->counts));
    if (later_ends[i]->after_last_line) after = *later_ends[i]->after_last_line;
    follows = later_ends[i]->whole;
  }
  return after;
}

}  // namespace kelo::audit
