// Folders only this user can reach, for the program's sockets and locks: a folder someone else
// owns (or can enter) could hand us a socket of theirs or read ours.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kelo::platform {

// Why `folder` is not a private folder of this user (a real folder, not a link, owned by this
// user, closed to group and others); nothing when it is one.
std::optional<std::string> not_private(const std::filesystem::path& folder);

// Creates `folder` with mode 0700 when it is missing; then it must be private. The error is a
// sentence.
std::expected<void, std::string> make_private_folder(const std::filesystem::path& folder);

// Whose an existing folder is.
enum class FolderOwner { no_folder, this_user, another_user };

// Closes `folder` to group and others (mode 0700) when it is a folder this user owns, whatever
// its mode was; a link to a folder counts as that folder. Anything but a folder (or nothing at
// all) at the path is `no_folder` and left alone, and so is a folder another user owns. The
// error is the system's text when the folder cannot be examined or closed.
std::expected<FolderOwner, std::string> close_own_folder(const std::filesystem::path& folder);

// Where the places below come from.
struct RuntimePlaces {
  std::optional<std::filesystem::path> runtime_dir;  // $XDG_RUNTIME_DIR when set and not empty
  std::filesystem::path temporary = "/tmp";
  std::optional<std::filesystem::path> home;  // $HOME when set and not empty

  static RuntimePlaces from_environment();
};

// The first private folder of: the runtime folder itself (without `subfolder`) or `subfolder`
// inside it (created when missing); /tmp/kelo-<uid>; <home>/.cache/kelo-<uid>. A folder that
// fails the check is passed over, never changed. The error names why the last one failed.
std::expected<std::filesystem::path, std::string> private_runtime_folder(
    const RuntimePlaces& places, const std::optional<std::string>& subfolder = std::nullopt);

}  // namespace kelo::platform
