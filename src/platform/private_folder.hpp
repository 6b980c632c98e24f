// Folders only this user can reach, for the program's home, sockets and locks: a folder someone
// else owns (or can enter) could hand us a socket of theirs or read ours. On Linux a private
// folder is one this user owns with mode 0700; on Windows one this user owns whose access list
// lets nobody else in.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kelo::platform {

// Why `folder` is not a private folder of this user (a real folder, not a link, owned by this
// user, closed to everyone else); nothing when it is one.
std::optional<std::string> not_private(const std::filesystem::path& folder);

// Creates `folder` private when it is missing; then it must be private. The error is a
// sentence.
std::expected<void, std::string> make_private_folder(const std::filesystem::path& folder);

// Whose an existing folder is.
enum class FolderOwner { no_folder, this_user, another_user };

// Closes `folder` to everyone else (mode 0700; on Windows an access list for this user alone)
// when it is a folder this user owns, whatever it allowed before; a link to a folder counts as that
// folder. Anything but a folder (or nothing at all) at the path is `no_folder` and left alone, and
// so is a folder another user owns. The error is the system's text when the folder cannot be
// examined or closed.
std::expected<FolderOwner, std::string> close_own_folder(const std::filesystem::path& folder);

}  // namespace kelo::platform
