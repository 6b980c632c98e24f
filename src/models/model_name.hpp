// What counts as a model name, and the two forms one takes: a runner library name such as
// "llama3.1:8b", or a hub model name: the hub prefix, a hub repository and an optional
// ":" and quantisation label.
#pragma once

#include <optional>
#include <string_view>

namespace kelo::models {

// 1 to 200 bytes of printable ASCII ("!" to "~"), without "..", a backslash or a double quote.
bool is_model_name(std::string_view text);

// For a hub model name, the repository: the text after the hub prefix up to the first ":".
// Nothing for a runner library name.
std::optional<std::string_view> hub_repository(std::string_view name);

// The runner's spelling of the hub, followed by "/" (a build setting).
std::string_view hub_prefix();

}  // namespace kelo::models
