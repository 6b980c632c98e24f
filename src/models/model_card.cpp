/*
 * Builds the reply for one model's card. The id is first resolved to a hub repository, then the
 * hub is asked for its facts and after that for its README. Without the facts there is no card;
 * without the README the card just has an empty extract.
 */
#include "models/model_card.hpp"

#include <charconv>

#include "models/card_text.hpp"
#include "models/model_name.hpp"
#include "models/recommendations.hpp"

namespace kelo::models {

namespace {

constexpr const char* no_card = "There's no published card for this one.";

// An unknown value is written as null, so the card's keys are the same for every model.
OrderedJson text_or_null(const std::optional<std::string>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

}  // namespace

std::optional<std::string> readable_parameters(std::optional<std::uint64_t> count) {
  if (!count || *count < 1'000'000) return std::nullopt;
  const double billions = static_cast<double>(*count) / 1'000'000'000.0;
  // Written the same whatever the locale: printf would use the user's decimal separator.
  char text[64];
  // The number of decimals is chosen before rounding: 270,000,000 gives "0.3B", and 9,960,000,000
  // gives "10.0B". The largest 64-bit count takes 11 digits, so the buffer is always large enough.
  const auto written = std::to_chars(text, text + sizeof text, billions, std::chars_format::fixed,
                                     billions < 10 ? 1 : 0);
  return std::string(text, written.ptr) + "B";
}

OrderedJson card_from_facts(std::string_view hub_base_address, std::string_view repo,
                            const HubFacts& facts, OrderedJson readme) {
  OrderedJson card = OrderedJson::object();
  card["repo"] = repo;
  card["url"] = std::string(hub_base_address) + "/" + std::string(repo);
  card["architecture"] = text_or_null(facts.architecture);
  card["params"] = text_or_null(readable_parameters(facts.parameters));
  card["context"] =
      facts.context_length ? OrderedJson(*facts.context_length) : OrderedJson(nullptr);
  card["license"] = text_or_null(facts.license);
  card["base"] = text_or_null(facts.base_model);
  card["downloads"] = facts.downloads;
  card["likes"] = facts.likes;
  card["updated"] = text_or_null(facts.last_modified);
  card["gated"] = facts.gated;
  card["readme"] = std::move(readme);
  return card;
}

// `id` is taken by value and so lives through the awaits; `sources` is a reference and must
// outlive the reply.
asio::awaitable<Reply> model_card(const ModelSources& sources, std::string id) {
  if (!is_model_name(id)) co_return std::unexpected("That isn't a model name.");
  std::string repo;
  if (const auto hub_repo = hub_repository(id)) {
    // A hub name without an owner has no repository page to read.
    if (hub_repo->find('/') == std::string_view::npos) co_return std::unexpected(no_card);
    repo = *hub_repo;
  } else {
    // A name without the hub prefix has a card only when a recommendation ties it to a repository.
    for (const auto& row : recommendations()) {
      if (row.id == id) repo = row.repo;
    }
    if (repo.empty()) co_return std::unexpected(no_card);
  }

  // `literal_path` leaves the "/" alone, so owner and name stay separate path segments.
  auto facts_read = co_await hub_read(
      sources, sources.hub_base_address + "/api/models/" + literal_path(repo), "20");
  if (!facts_read || !facts_read->status.success()) {
    co_return std::unexpected("Couldn't reach Hugging Face just now.");
  }
  const auto facts = read_hub_facts(facts_read->body);
  if (!facts) co_return std::unexpected("Hugging Face answered with something unexpected.");

  OrderedJson readme = OrderedJson::array();
  auto card_read = co_await hub_read(
      sources, sources.hub_base_address + "/" + literal_path(repo) + "/raw/main/README.md", "20");
  // A failed README read is no error: `readme` stays the empty array.
  if (card_read && card_read->status.success()) readme = card_readme(card_read->body);

  co_return card_from_facts(sources.hub_base_address, repo, *facts, std::move(readme));
}

}  // namespace kelo::models
