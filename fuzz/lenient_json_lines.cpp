// Worker and curl output read leniently: decode, split, trim, first line that is JSON. The whole
// text read both ways as one value: no exception leaves either, and they agree.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/json.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto text = kelo::utf8::decode_lenient(bytes);
  if (!kelo::utf8::is_valid(text)) __builtin_trap();
  for (const auto line : kelo::text::lines(text)) {
    const auto trimmed = kelo::text::trim(line);
    if (trimmed.size() > line.size()) __builtin_trap();
  }
  (void)kelo::text::first_json_line(text);
  const auto whole = kelo::parse_whole(text);
  const auto read = kelo::read_json(text);
  if (whole.has_value() != read.has_value()) __builtin_trap();
  if (whole && *whole != *read) __builtin_trap();
  return 0;
}
