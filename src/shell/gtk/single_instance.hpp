// One running Kelo per user. The first launch holds a lock file for its whole life and listens
// on a Unix socket beside it; a later launch finds the lock taken, hands its arguments over the
// socket and ends. The lock dies with its holder, so a killed first instance leaves nothing
// that blocks the next start (a stale socket file is replaced). The socket is made, and its
// peers checked, by the same helpers as the approval endpoint's.
//
// Both files live in a per-user folder only its owner may enter: $XDG_RUNTIME_DIR/kelo, or
// /tmp/kelo-<uid> without a runtime folder.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/local_socket_posix.hpp"
#include "platform/private_folder.hpp"

namespace kelo::gtk {

class SingleInstance {
 public:
  using Arguments = std::vector<std::string>;

  // The lock taken: this is the first instance. Nothing: another instance holds it.
  // The error is the sentence for stderr.
  static std::expected<std::unique_ptr<SingleInstance>, std::string> claim(
      const std::filesystem::path& folder);

  // The per-user folder: "kelo" in $XDG_RUNTIME_DIR, else /tmp/kelo-<uid>, else one in the
  // home; each created with mode 0700 when missing and passed over when another user owns it or
  // others may enter it.
  static std::expected<std::filesystem::path, std::string> user_folder(
      const platform::RuntimePlaces& places = platform::RuntimePlaces::from_environment());

  // Hands `arguments` to the instance holding the lock in `folder`, trying for `patience` while
  // it is still starting.
  static std::expected<void, std::string> hand_over(
      const std::filesystem::path& folder, const Arguments& arguments,
      std::chrono::milliseconds patience = std::chrono::seconds(10));

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Listens on the default main context; `arrived` gets each later launch's arguments (its
  // program name left out), on the main loop's thread. Connections from another user are
  // dropped.
  std::expected<void, std::string> listen(std::function<void(Arguments)> arrived);

 private:
  struct Connection;
  SingleInstance(int lock_fd, std::filesystem::path socket_path);
  static int on_listener_ready(int fd, unsigned condition, void* self);
  static int on_connection_ready(int fd, unsigned condition, void* connection);
  void finish(Connection* connection, bool complete);

  int lock_fd_ = -1;
  platform::ListeningSocket listening_;
  unsigned listen_source_ = 0;
  std::filesystem::path socket_path_;
  std::function<void(Arguments)> arrived_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace kelo::gtk
