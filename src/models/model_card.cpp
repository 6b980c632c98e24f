#include "models/model_card.hpp"

#include <cstdio>

#include "models/card_text.hpp"
#include "models/model_name.hpp"
#include "models/recommendations.hpp"

namespace kelo::models {

namespace {

constexpr const char* no_card = "There's no published card for this one.";

OrderedJson text_or_null(const std::optional<std::string>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

// The model it was made from: a text, or the first of a list when that is a text.
OrderedJson base_model(const std::optional<Json>& value) {
  if (!value) return nullptr;
  if (value->is_string()) return value->get<std::string>();
  if (value->is_array() && !value->empty() && value->front().is_string()) {
    return value->front().get<std::string>();
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> readable_parameters(std::optional<std::uint64_t> count) {
  if (!count || *count < 1'000'000) return std::nullopt;
  const double billions = static_cast<double>(*count) / 1'000'000'000.0;
  char text[64];
  std::snprintf(text, sizeof text, billions < 10 ? "%.1fB" : "%.0fB", billions);
  return std::string(text);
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
  card["base"] = base_model(facts.base_model);
  card["downloads"] = facts.downloads;
  card["likes"] = facts.likes;
  card["updated"] = text_or_null(facts.last_modified);
  // Anything but a plain "no" (an agreement of some kind, or no word at all) counts as gated.
  card["gated"] = facts.gated && facts.gated->is_boolean() ? facts.gated->get<bool>() : true;
  card["readme"] = std::move(readme);
  return card;
}

asio::awaitable<Reply> model_card(const ModelSources& sources, std::string id) {
  if (!is_model_name(id)) co_return std::unexpected("That isn't a model name.");
  std::string repo;
  if (const auto hub_repo = hub_repository(id)) {
    if (hub_repo->find('/') == std::string_view::npos) co_return std::unexpected(no_card);
    repo = *hub_repo;
  } else {
    for (const auto& row : recommendations()) {
      if (row.id == id) repo = row.repo;
    }
    if (repo.empty()) co_return std::unexpected(no_card);
  }

  auto facts_read = co_await hub_read(
      sources, sources.hub_base_address + "/api/models/" + literal_path(repo), "20");
  if (!facts_read || !facts_read->status.success()) {
    co_return std::unexpected("Couldn't reach Hugging Face just now.");
  }
  const auto facts = read_hub_facts(facts_read->out);
  if (!facts) co_return std::unexpected("Hugging Face answered with something unexpected.");

  OrderedJson readme = OrderedJson::array();
  auto card_read = co_await hub_read(
      sources, sources.hub_base_address + "/" + literal_path(repo) + "/raw/main/README.md", "20");
  if (card_read && card_read->status.success()) readme = card_readme(card_read->out);

  co_return card_from_facts(sources.hub_base_address, repo, *facts, std::move(readme));
}

}  // namespace kelo::models
