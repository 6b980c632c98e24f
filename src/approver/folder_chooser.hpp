// Choosing a folder on this machine: for the worker's "pick" requests and for pick_root.
#pragma once

#include <asio/awaitable.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/shell.hpp"

namespace kelo::approver {

inline constexpr std::string_view top_of_disk_refusal =
    "The top of the disk isn't a folder this machine will work in.";

// The chooser's title when the person picks the folder agents work in.
inline constexpr std::string_view root_chooser_title = "Choose the folder Kelo may work in";

// The longest asker's name a chooser's title holds before it is cut, so the words after it stay
// in sight.
inline constexpr std::size_t chooser_asker_limit = 60;

// The chooser's title for a folder an app asks for: "{app} asks for a folder", the name on one
// line with its ends trimmed, without the invisible characters that could reorder or hide the
// words after it, and cut past `chooser_asker_limit` characters; "An app asks for a folder"
// when nothing is left of it.
std::string pick_chooser_title(std::string_view app);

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

// Asks the person for a folder through the shell, in a chooser titled `title`. A visible panel
// is hidden while the chooser is open and shown again afterwards; a hidden one stays hidden.
asio::awaitable<FolderChoice> choose_folder(Shell& shell, std::string title);

}  // namespace kelo::approver
