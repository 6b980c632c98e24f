/*
 * Answers a model search, from the built-in recommendations when the trimmed query is empty and
 * otherwise with one request to the hub. encode_query decides whether the text may go into the
 * address at all, and search_items turns the hub's models into items. Both sources build their
 * items through search_item, so the page gets the same fields either way, with null for what a
 * source doesn't know.
 */
#include "models/model_search.hpp"

#include "models/model_name.hpp"
#include "models/recommendations.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::models {

namespace {

constexpr std::size_t max_query_bytes = 80;
// The same figure as the `limit` in the search address below.
constexpr std::size_t max_items = 24;

OrderedJson search_item(std::string_view id, std::string_view name, std::string_view owner,
                        std::uint64_t downloads, std::uint64_t likes, bool suggested,
                        std::optional<std::string_view> blurb, std::optional<std::string_view> kind,
                        std::optional<std::uint64_t> size) {
  OrderedJson item = OrderedJson::object();
  item["id"] = id;
  item["name"] = name;
  item["owner"] = owner;
  item["downloads"] = downloads;
  item["likes"] = likes;
  item["suggested"] = suggested;
  item["blurb"] = blurb ? OrderedJson(*blurb) : OrderedJson(nullptr);
  item["kind"] = kind ? OrderedJson(*kind) : OrderedJson(nullptr);
  item["size"] = size ? OrderedJson(*size) : OrderedJson(nullptr);
  return item;
}

// Written as plain ASCII ranges, so the locale has no say and every byte of a non-ASCII character
// is refused. "&", "#" and "%" are refused too, which keeps a query from adding to the address.
bool is_query_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '.' || c == '-' || c == '_' || c == '/' || c == ':';
}

}  // namespace

std::optional<std::string> encode_query(std::string_view query) {
  // Counts the bytes before encoding: 80 slashes pass and become 240 bytes.
  if (query.size() > max_query_bytes) return std::nullopt;
  std::string encoded;
  for (const char c : query) {
    // One unsuitable character refuses the whole query instead of being dropped. "qwen 2.5/7b"
    // becomes "qwen+2.5%2F7b".
    if (!is_query_character(c)) return std::nullopt;
    if (c == ' ') {
      encoded += '+';
    } else if (c == '/') {
      encoded += "%2F";
    } else if (c == ':') {
      encoded += "%3A";
    } else {
      encoded += c;
    }
  }
  return encoded;
}

OrderedJson suggested_items() {
  OrderedJson items = OrderedJson::array();
  for (const auto& row : recommendations()) {
    // The counts are zero because the table has none; `suggested` tells these items from hub
    // results.
    items.push_back(
        search_item(row.id, row.id, row.family, 0, 0, true, row.blurb, row.kind, row.size));
  }
  return items;
}

OrderedJson search_items(const std::vector<HubModel>& models) {
  OrderedJson items = OrderedJson::array();
  for (const auto& model : models) {
    // Counts the items kept, so skipped models don't use up the limit.
    if (items.size() == max_items) break;
    const auto slash = model.id.find('/');
    if (slash == std::string::npos) continue;
    const std::string id = std::string(hub_prefix()) + model.id;
    // An id that fails here would be refused by model_options and pull_model, so it isn't offered.
    if (!is_model_name(id)) continue;
    const std::string_view whole(model.id);
    // Split at the first "/": "a/b/c" has owner "a" and name "b/c".
    items.push_back(search_item(id, whole.substr(slash + 1), whole.substr(0, slash),
                                model.downloads, model.likes, false, std::nullopt, std::nullopt,
                                // The hub's search answer says nothing of download sizes.
                                std::nullopt));
  }
  return items;
}

asio::awaitable<Reply> search_models(const ModelSources& sources, std::string query) {
  // A view into `query`, which the coroutine holds by value, so it stays good across the await.
  const auto q = text::trim(query);
  if (q.empty()) co_return suggested_items();
  const auto encoded = encode_query(q);
  if (!encoded) co_return std::unexpected("That isn't something to search for.");
  auto read =
      co_await hub_read(sources,
                        sources.hub_base_address + "/api/models?filter=gguf&search=" + *encoded +
                            "&sort=downloads&direction=-1&limit=24",
                        "20");
  if (!read) co_return std::unexpected("Couldn't reach Hugging Face: " + read.error());
  if (!read->status.success()) {
    const auto error = utf8::decode_lenient(read->err);
    co_return std::unexpected("Couldn't reach Hugging Face just now. " +
                              std::string(text::trim(error)));
  }
  auto models = read_search_answer(read->body);
  if (!models) {
    co_return std::unexpected("Hugging Face answered with something unexpected: " + models.error());
  }
  co_return search_items(*models);
}

}  // namespace kelo::models
