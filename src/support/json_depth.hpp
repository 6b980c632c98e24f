// How deeply a JSON text nests. Text nested deeper than we are willing to write back out is
// refused before it is parsed: writing recurses once per level.
#pragma once

#include <cstddef>
#include <string_view>

namespace kelo {

inline constexpr std::size_t deepest_json_nesting = 128;

// True when `text` opens more than `limit` arrays or objects inside one another (brackets
// inside strings do not count).
bool nested_deeper_than(std::string_view text, std::size_t limit = deepest_json_nesting);

}  // namespace kelo
