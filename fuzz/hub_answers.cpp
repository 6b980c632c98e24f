// The hub's three answers (search, file list, facts) on any bytes, and the card made from the
// facts: whatever the hub sends, reading and writing it out ends.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/hub_answers.hpp"
#include "models/model_card.hpp"
#include "support/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelo::models;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  if (const auto models = read_search_answer(body)) {
    for (const auto& model : *models) {
      if (model.id.empty()) __builtin_trap();
    }
  }
  (void)read_file_list(body);
  if (const auto facts = read_hub_facts(body)) {
    // The card is written out as the page gets it.
    (void)kelo::compact(card_from_facts("https://hub", "o/r", *facts, kelo::OrderedJson::array()));
  }
  return 0;
}
