// One running Kelo per user and session. The first launch holds a named mutex in the session's
// namespace, keyed on the user's SID, for its whole life, and serves a pipe under a random name
// it writes into the user's private folder; a later launch finds the mutex taken, reads the
// name, checks that this user serves it, hands its arguments over and ends. The mutex dies with
// its holder, so a killed first instance leaves nothing that blocks the next start.
//
// The pipe and the mutex let this user alone in, the pipe refuses remote clients, and each side
// checks that the other runs as this user.
#pragma once

#include <windows.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelo::win32 {

class SingleInstance {
 public:
  using Arguments = std::vector<std::string>;

  // The mutex taken: this is the first instance. Nothing: another instance holds it. `folder`
  // is this user's private folder where the pipe's name is kept. The error is the sentence for
  // the log.
  static std::expected<std::unique_ptr<SingleInstance>, std::string> claim(
      std::filesystem::path folder);

  // Hands `arguments` to the instance that holds the mutex, trying for `patience` while it is
  // still starting.
  static std::expected<void, std::string> hand_over(
      const std::filesystem::path& folder, const Arguments& arguments,
      std::chrono::milliseconds patience = std::chrono::seconds(10));

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Serves the pipe on a thread of its own; `arrived` gets each later launch's arguments (its
  // program name left out), on that thread. Connections from another user are dropped.
  std::expected<void, std::string> listen(std::function<void(Arguments)> arrived);

  // Stops serving and lets the mutex go, so a new instance can start while this one ends.
  void release();

 private:
  SingleInstance(HANDLE mutex, std::filesystem::path folder);
  void serve(HANDLE first_pipe);

  HANDLE mutex_ = nullptr;
  std::filesystem::path folder_;
  std::wstring pipe_name_;
  HANDLE stop_ = nullptr;
  std::thread server_;
  std::function<void(Arguments)> arrived_;
};

}  // namespace kelo::win32
