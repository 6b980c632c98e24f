// The model hub's answers, decoded leniently and read into the few members we use. Members we do
// not use are ignored; a member we use that holds the wrong kind of value makes the whole answer
// unreadable. A null counts as an absent member.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"

namespace kelo::models {

// One model of a search answer.
struct HubModel {
  std::string id;  // owner/name, never empty
  std::uint64_t downloads = 0;
  std::uint64_t likes = 0;
};

// One file of a repository's file list.
struct HubFile {
  std::string rfilename;
  std::optional<std::uint64_t> size;
};

// The facts of one repository, read for its card.
struct HubFacts {
  std::uint64_t downloads = 0;
  std::uint64_t likes = 0;
  std::optional<std::string> last_modified;
  bool gated = true;                            // false only when the hub says a plain false
  std::optional<std::string> license;           // of cardData
  std::optional<std::string> base_model;        // of cardData
  std::optional<std::uint64_t> parameters;      // total of gguf
  std::optional<std::string> architecture;      // of gguf
  std::optional<std::uint64_t> context_length;  // of gguf
};

// A search answer: a JSON array of models. The error describes what is wrong with the body.
std::expected<std::vector<HubModel>, std::string> read_search_answer(std::string_view body);

// The `siblings` of a repository's facts (absent: none). Nothing when the body is not an object
// of that shape.
std::optional<std::vector<HubFile>> read_file_list(std::string_view body);

// A repository's facts. Nothing when the body is not an object of that shape.
std::optional<HubFacts> read_hub_facts(std::string_view body);

}  // namespace kelo::models
