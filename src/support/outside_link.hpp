// The rule every outside link this program opens passes, whoever asks: the page's `open_url`
// and a link the person clicks in the panel alike. Only a plain https address without
// credentials is opened, in its normalised form.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kelo {

// The address to hand to the desktop for `text` (trimmed, parsed, serialised again), or the
// sentence that says why it is not opened.
std::expected<std::string, std::string> outside_link(std::string_view text);

}  // namespace kelo
