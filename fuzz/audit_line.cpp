// One line of the audit log on both of its paths: to an activity entry (decoded, trimmed, read,
// turned into a sentence) and through the last-use tally's own readers, quick and full, which
// must agree with the JSON parser on every line. The same bytes are also counted as a whole log,
// fed to the tally's scan in pieces, against a line-by-line count with the parser.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "../tests/audit/app_use_reference.hpp"
#include "audit/activity_entry.hpp"
#include "audit/app_use.hpp"
#include "audit/audit_line.hpp"
#include "audit/quick_app_use.hpp"
#include "audit/tally_scan.hpp"
#include "support/json.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace {

using kelo::audit::AppUse;
using kelo::audit::test::ParsedUse;

bool same(const std::optional<AppUse>& read, const std::optional<ParsedUse>& parsed) {
  if (read.has_value() != parsed.has_value()) return false;
  return !read || (read->app_id == parsed->app_id && read->at == parsed->at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const auto text = kelo::utf8::decode_lenient(bytes);
  if (const auto line = kelo::audit::read_audit_line(kelo::text::trim(text))) {
    const auto entry = kelo::audit::activity_entry(*line);
    if (entry.size() != 16 || !kelo::utf8::is_valid(entry["summary"].get<std::string>())) {
      __builtin_trap();
    }
    (void)kelo::compact(entry);
  }

  const auto reference = kelo::audit::test::parsed_use(bytes);
  kelo::audit::AppUseReader reader;
  if (!same(reader.read_in_full(bytes), reference)) __builtin_trap();
  if (!same(reader.read(bytes), reference)) __builtin_trap();
  const auto quick = kelo::audit::quick_read_app_use(bytes);
  if (quick.outcome == kelo::audit::QuickOutcome::app_use && !same(quick.use, reference)) {
    __builtin_trap();
  }
  if (quick.outcome == kelo::audit::QuickOutcome::no_app_use && reference) __builtin_trap();

  // As a log: pieces of 1 to 64 bytes, the size taken from the first byte.
  const auto tally = kelo::audit::test::reference_tally(bytes);
  kelo::audit::TallyCounts counts;
  kelo::audit::TallyScan scan(counts);
  const std::size_t piece = size == 0 ? 1 : data[0] % 64 + 1;
  for (std::size_t at = 0; at < size; at += piece) {
    const auto length = std::min(piece, size - at);
    const auto room = scan.room(length);
    std::memcpy(room.data(), data + at, length);
    scan.take(length);
  }
  if (counts.total != tally.total || counts.last_by_app != tally.last_by_app ||
      scan.consumed() != tally.consumed) {
    __builtin_trap();
  }
  return 0;
}
