// One model's card: the hub's facts about its repository and a short extract of its README.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/curl_tool.hpp"
#include "models/hub_answers.hpp"
#include "support/command_table.hpp"

namespace kelo::models {

// A parameter count made readable: "7.6B" below ten billion, "33B" from there on; nothing
// below one million or when unknown.
std::optional<std::string> readable_parameters(std::optional<std::uint64_t> count);

// The card of `repo` from its facts and its README extract.
OrderedJson card_from_facts(std::string_view hub_base_address, std::string_view repo,
                            const HubFacts& facts, OrderedJson readme);

// The `model_card` reply for `id`.
asio::awaitable<Reply> model_card(const ModelSources& sources, std::string id);

}  // namespace kelo::models
