/*
 * Works out the memory a model may use and sorts build sizes against it.
 */
#include "models/model_fit.hpp"

#include <algorithm>

namespace kelo::models {

namespace {

constexpr std::uint64_t gib = std::uint64_t{1} << 30;
constexpr std::uint64_t least_kept = 2 * gib;

}  // namespace

ModelMemory model_memory(const platform::MemoryFacts& facts) {
  // Of 16 GiB a quarter, 4 GiB, is kept; of 4 GiB the minimum of 2 GiB is.
  const std::uint64_t kept = std::max(least_kept, facts.total / 4);
  const std::uint64_t main = facts.total > kept ? facts.total - kept : 0;
  // Dividing first keeps the product from overflowing.
  const std::uint64_t card = facts.gpu ? *facts.gpu / 10 * 9 : 0;
  return ModelMemory{facts.total, std::max(main, card)};
}

std::string_view fit_of(std::uint64_t size, std::uint64_t usable) {
  if (size > usable) return "too big";
  // The check above keeps this subtraction from wrapping. With 12 usable, 10 fits and 11 is tight.
  return size / 5 <= usable - size ? "fits" : "tight";
}

OrderedJson memory_json(const ModelMemory& memory) {
  OrderedJson out = OrderedJson::object();
  out["total"] = memory.total;
  out["usable"] = memory.usable;
  return out;
}

}  // namespace kelo::models
