#include "audit/activity_feed.hpp"

#include <fstream>
#include <string>
#include <string_view>

#include "audit/activity_entry.hpp"
#include "audit/audit_line.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::audit {

namespace {

// The bytes from `tail_bytes` before the end of the file to its end.
std::optional<std::string> read_tail(const std::filesystem::path& log, std::size_t tail_bytes) {
  std::ifstream file(log, std::ios::binary);
  if (!file || !file.seekg(0, std::ios::end)) return std::nullopt;
  const std::streamoff length = file.tellg();
  if (length < 0) return std::nullopt;
  const auto tail = static_cast<std::streamoff>(tail_bytes);
  const std::streamoff start = length > tail ? length - tail : 0;
  if (!file.seekg(start)) return std::nullopt;
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(length - start));
  std::size_t filled = 0;
  // The worker may append meanwhile: read on to whatever end the file has now.
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + 65536);
    file.read(bytes.data() + filled, static_cast<std::streamsize>(bytes.size() - filled));
    const auto got = static_cast<std::size_t>(file.gcount());
    filled += got;
    if (got == 0 || filled < bytes.size()) break;
  }
  if (file.bad()) return std::nullopt;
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
