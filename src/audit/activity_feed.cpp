#include "audit/activity_feed.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "audit/activity_entry.hpp"
#include "audit/audit_line.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::audit {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The bytes from `tail_bytes` before the end of the file to its end.
std::optional<std::string> read_tail(const std::filesystem::path& log, std::size_t tail_bytes) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(log.c_str(), "rb"));
  if (!file) return std::nullopt;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return std::nullopt;
  const long length = std::ftell(file.get());
  if (length < 0) return std::nullopt;
  const long start =
      length > static_cast<long>(tail_bytes) ? length - static_cast<long>(tail_bytes) : 0;
  if (std::fseek(file.get(), start, SEEK_SET) != 0) return std::nullopt;
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(length - start));
  std::size_t filled = 0;
  // The worker may append meanwhile: read on to whatever end the file has now.
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + 65536);
    const auto got = std::fread(bytes.data() + filled, 1, bytes.size() - filled, file.get());
    filled += got;
    if (got == 0 || filled < bytes.size()) break;
  }
  if (std::ferror(file.get())) return std::nullopt;
  bytes.resize(filled);
  return bytes;
}

}  // namespace

std::optional<OrderedJson> read_activity_entries(const std::filesystem::path& log) {
  const auto bytes = read_tail(log, feed_tail_bytes);
  if (!bytes) return std::nullopt;
  OrderedJson entries = OrderedJson::array();
  // Newest first: walk the lines from the end and stop once the feed is full. Decoding line by
  // line gives the same text as decoding the whole, since a line break is never part of an
  // invalid sequence.
  const std::string_view all(*bytes);
  std::size_t end = all.size();
  while (entries.size() < feed_max_entries) {
    const auto lf = end == 0 ? std::string_view::npos : all.rfind('\n', end - 1);
    const std::size_t start = lf == std::string_view::npos ? 0 : lf + 1;
    const auto raw = all.substr(start, end - start);
    if (!raw.empty()) {
      const auto line = utf8::decode_lenient(raw);
      if (auto audit_line = read_audit_line(text::trim(line))) {
        entries.push_back(activity_entry(*audit_line));
      }
    }
    if (lf == std::string_view::npos) break;
    end = lf;
  }
  return entries;
}

OrderedJson activity_reply(const std::filesystem::path& log, ActivityTally& tally,
                           const PostToPool& post) {
  OrderedJson reply = OrderedJson::object();
  auto entries = read_activity_entries(log);
  if (!entries) {
    reply["entries"] = OrderedJson::array();
    reply["total"] = 0;
    reply["lastByApp"] = OrderedJson::object();
    return reply;
  }
  const auto count = entries->size();
  reply["entries"] = std::move(*entries);
  if (const auto counts = tally.update(log, post)) {
    reply["total"] = counts->total;
    OrderedJson last_by_app = OrderedJson::object();
    for (const auto& [app, at] : counts->last_by_app) last_by_app[app] = at;
    reply["lastByApp"] = std::move(last_by_app);
  } else {
    reply["total"] = count;
    reply["lastByApp"] = OrderedJson::object();
  }
  return reply;
}

}  // namespace kelo::audit
