// Choosing a folder on this machine: for the worker's "pick" requests and for pick_root.
#pragma once

#include <asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/shell.hpp"

namespace kelo::approver {

inline constexpr std::string_view folder_chooser_title = "Choose the folder Kelo may work in";
inline constexpr std::string_view top_of_disk_refusal =
    "The top of the disk isn't a folder this machine will work in.";

struct ChosenFolder {
  std::string path;
};
struct NoFolder {};       // the person cancelled
struct RefusedFolder {};  // the top of a disk: see `top_of_disk_refusal`

using FolderChoice = std::variant<ChosenFolder, NoFolder, RefusedFolder>;

// What the chooser's answer comes to: the path with every trailing "/" and "\" removed (parts
// that are not UTF-8 replaced); refused when nothing remains or it ends in ":"; nothing chosen
// when cancelled.
FolderChoice folder_choice(std::optional<std::string> chosen);

// Asks the person for a folder through the shell. A visible panel is hidden while the chooser is
// open and shown again afterwards; a hidden one stays hidden.
asio::awaitable<FolderChoice> choose_folder(Shell& shell);

}  // namespace kelo::approver
