#include "models/hub_answers.hpp"

#include "support/command_args.hpp"
#include "support/utf8.hpp"

namespace kelo::models {

namespace {

// Why a value does not have the shape we read, in the words of the search failure.
struct ShapeError {
  std::string description;
};

// The hub's bytes are read leniently like all outside text: a stray byte becomes U+FFFD.
std::expected<Json, std::string> parse_body(std::string_view body) {
  return read_json(utf8::decode_lenient(body));
}

const Json* member(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

std::expected<std::optional<std::uint64_t>, ShapeError> optional_count(const Json& object,
                                                                       const char* key) {
  const Json* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number_unsigned()) {
    return std::unexpected(ShapeError{invalid_type(*value, "u64") + " for `" + key + "`"});
  }
  return value->get<std::uint64_t>();
}

std::expected<std::optional<std::string>, ShapeError> optional_text(const Json& object,
                                                                    const char* key) {
  const Json* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    return std::unexpected(ShapeError{invalid_type(*value, "a string") + " for `" + key + "`"});
  }
  return value->get<std::string>();
}

std::expected<HubModel, ShapeError> read_hub_model(const Json& value) {
  if (!value.is_object()) return std::unexpected(ShapeError{invalid_type(value, "a map")});
  HubModel model;
  auto id = optional_text(value, "id");
  if (!id) return std::unexpected(id.error());
  // An empty id names no model: it makes the answer unreadable as a missing one does.
  if (!*id || (*id)->empty()) return std::unexpected(ShapeError{"missing field `id`"});
  model.id = std::move(**id);
  auto downloads = optional_count(value, "downloads");
  if (!downloads) return std::unexpected(downloads.error());
  model.downloads = downloads->value_or(0);
  auto likes = optional_count(value, "likes");
  if (!likes) return std::unexpected(likes.error());
  model.likes = likes->value_or(0);
  return model;
}

}  // namespace

std::expected<std::vector<HubModel>, std::string> read_search_answer(std::string_view body) {
  auto value = parse_body(body);
  if (!value) return std::unexpected(value.error());
  if (!value->is_array()) return std::unexpected(invalid_type(*value, "a sequence"));
  std::vector<HubModel> models;
  models.reserve(value->size());
  for (const auto& element : *value) {
    auto model = read_hub_model(element);
    if (!model) return std::unexpected(model.error().description);
    models.push_back(std::move(*model));
  }
  return models;
}

std::optional<std::vector<HubFile>> read_file_list(std::string_view body) {
  auto value = parse_body(body);
  if (!value || !value->is_object()) return std::nullopt;
  std::vector<HubFile> files;
  const Json* siblings = member(*value, "siblings");
  if (!siblings) return files;
  if (!siblings->is_array()) return std::nullopt;
  for (const auto& sibling : *siblings) {
    if (!sibling.is_object()) return std::nullopt;
    auto name = optional_text(sibling, "rfilename");
    if (!name || !*name) return std::nullopt;
    auto size = optional_count(sibling, "size");
    if (!size) return std::nullopt;
    files.push_back(HubFile{std::move(**name), *size});
  }
  return files;
}

std::optional<HubFacts> read_hub_facts(std::string_view body) {
  auto value = parse_body(body);
  if (!value || !value->is_object()) return std::nullopt;
  HubFacts facts;
  auto downloads = optional_count(*value, "downloads");
  auto likes = optional_count(*value, "likes");
  auto last_modified = optional_text(*value, "lastModified");
  if (!downloads || !likes || !last_modified) return std::nullopt;
  facts.downloads = downloads->value_or(0);
  facts.likes = likes->value_or(0);
  facts.last_modified = std::move(*last_modified);
  // Anything but a plain "no" (an agreement of some kind, or no word at all) counts as gated.
  if (const Json* gated = member(*value, "gated"); gated && gated->is_boolean()) {
    facts.gated = gated->get<bool>();
  }
  if (const Json* card = member(*value, "cardData")) {
    if (!card->is_object()) return std::nullopt;
    auto license = optional_text(*card, "license");
    if (!license) return std::nullopt;
    facts.license = std::move(*license);
    // The model it was made from: a text, or the first of a list when that is a text.
    if (const Json* base = member(*card, "base_model")) {
      if (base->is_string()) {
        facts.base_model = base->get<std::string>();
      } else if (base->is_array() && !base->empty() && base->front().is_string()) {
        facts.base_model = base->front().get<std::string>();
      }
    }
  }
  if (const Json* gguf = member(*value, "gguf")) {
    if (!gguf->is_object()) return std::nullopt;
    auto total = optional_count(*gguf, "total");
    auto architecture = optional_text(*gguf, "architecture");
    auto context = optional_count(*gguf, "context_length");
    if (!total || !architecture || !context) return std::nullopt;
    facts.parameters = *total;
    facts.architecture = std::move(*architecture);
    facts.context_length = *context;
  }
  return facts;
}

}  // namespace kelo::models
