// A model card's text to its readable extract, and inline markup cleaning on its own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/card_text.hpp"
#include "support/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto entries = kelo::models::card_readme(bytes);
  if (entries.size() > 30) __builtin_trap();
  for (const auto& entry : entries) {
    const auto& text = entry["text"].get_ref<const std::string&>();
    if (text.empty() || !kelo::utf8::is_valid(text) || kelo::utf8::scalar_count(text) > 600) {
      __builtin_trap();
    }
  }
  const auto cleaned = kelo::models::clean_inline(kelo::utf8::decode_lenient(bytes));
  if (cleaned.size() > size * 3 + 3) __builtin_trap();
  return 0;
}
