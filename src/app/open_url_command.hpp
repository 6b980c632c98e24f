// `open_url`: the one way the page opens an outside link. Only plain https addresses without
// credentials are handed to the desktop, in their normalised form (support/outside_link.hpp).
#pragma once

#include <string_view>

#include "shell/shell.hpp"
#include "support/command_table.hpp"

namespace kelo {

struct OpenUrlArgs {
  std::string url;
  static constexpr auto fields() { return std::tuple{field("url", &OpenUrlArgs::url)}; }
};

// Checks `text` and opens it through the shell: null, or the sentence that says why not.
Reply open_url(Shell& shell, std::string_view text);

// Registers `open_url`.
void add_open_url_command(CommandTable& table, Shell& shell);

}  // namespace kelo
