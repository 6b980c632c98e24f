// Local stream sockets that only this user may reach, at the level of descriptors: the approval
// endpoint's Linux transport (local_endpoint_posix.cpp) and the GTK shell's single-instance
// hand-over both listen and check their peers through the helpers here.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kelo::platform {

// True when `path` can name a local socket (it fits the system's address with its terminator).
bool fits_local_socket(const std::string& path);

// A listening local socket made by listen_local(): its handle (non-blocking, not inherited by
// children) and the identity of the socket file it made, so that only that file is ever removed.
struct ListeningSocket {
  int handle = -1;
  unsigned long long device = 0;
  unsigned long long inode = 0;
};

// Binds `path` and listens there with room for `backlog` waiting connections. The socket file
// is mode 0600 before anyone can connect. When a live server already answers there the error is
// the system's "address in use"; a socket file left behind by a dead one is replaced, and
// nothing else found at the path is ever removed. The error is the system's error number.
std::expected<ListeningSocket, int> listen_local(const std::string& path, int backlog);

// Removes `path` while it is still the socket file `socket` made.
void remove_socket_file(const std::string& path, const ListeningSocket& socket);

// Connects to the socket at `path`, waiting for the connection to be taken. The error is the
// system's error number.
std::expected<int, int> connect_local(const std::string& path);

// This process's (effective) user id, which owns its private folders and socket files, and the
// user id of the process at the other end of the connection `handle` (as it was when it
// connected); the error is the system's text.
unsigned current_user_id();
std::expected<unsigned, std::string> peer_user_id(int handle);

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
