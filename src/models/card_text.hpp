// A model's published card (its README, in Markdown) turned into a short readable extract:
// headings, list items and paragraphs as plain text, at most 30 of them.
#pragma once

#include <string>
#include <string_view>

#include "support/json.hpp"

namespace kelo::models {

// The card's entries, each {"kind": "head" | "item" | "text", "text": …}, from the card's bytes.
OrderedJson card_readme(std::string_view bytes);

// Markup to plain text: images, tags and emphasis marks dropped, links reduced to their text,
// white space collapsed. `text` must be well-formed UTF-8.
std::string clean_inline(std::string_view text);

}  // namespace kelo::models
