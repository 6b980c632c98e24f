// The six models we recommend, in the order they are offered.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelo::models {

struct Recommendation {
  std::string_view id;  // the runner's model name
  std::string_view family;
  std::string_view blurb;  // one sentence shown to the person
  std::string_view kind;   // a short category
  std::string_view repo;   // owner/name on the model hub
  std::uint64_t size;      // bytes downloaded, as the runner's library lists it
};

const std::array<Recommendation, 6>& recommendations();

// The row whose id is `id`, exactly.
const Recommendation* find_recommendation(std::string_view id);

}  // namespace kelo::models
