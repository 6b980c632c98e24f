// Finding models: the six recommendations for an empty query, else a search of the hub's GGUF
// models by a short typed text.
#pragma once

#include <asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/curl_tool.hpp"
#include "models/hub_answers.hpp"
#include "support/command_table.hpp"

namespace kelo::models {

// The query as the hub's address carries it (space "+", "/" "%2F", ":" "%3A"), or nothing when
// it is longer than 80 bytes or holds anything but ASCII letters and digits, space, ".", "-",
// "_", "/" and ":".
std::optional<std::string> encode_query(std::string_view query);

// The recommendations as search items.
OrderedJson suggested_items();

// Search items from the hub's models, in its order, at most 24.
OrderedJson search_items(const std::vector<HubModel>& models);

// The `search_models` reply for `query`.
asio::awaitable<Reply> search_models(const ModelSources& sources, std::string query);

}  // namespace kelo::models
