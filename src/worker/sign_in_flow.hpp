// Signing this machine in to the service: a worker run that prints its progress as JSON lines,
// with the panel pinned in view until it ends. It owns the running sign-in, if any; a new one
// replaces it.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/process.hpp"
#include "support/command_table.hpp"
#include "support/runtime.hpp"
#include "worker/panel_pin.hpp"
#include "worker/sequence.hpp"
#include "worker/shell_gate.hpp"

namespace kelo::worker {

class SignInFlow : public std::enable_shared_from_this<SignInFlow> {
 public:
  SignInFlow(kelo::Runtime& runtime, std::shared_ptr<const Sequence> sequence,
             std::shared_ptr<ShellGate> shell, std::filesystem::path resources);

  SignInFlow(const SignInFlow&) = delete;
  SignInFlow& operator=(const SignInFlow&) = delete;

  // Ends a running sign-in, starts a new one and pins the panel; its lines go to the page as
  // `kelo://signin`.
  asio::awaitable<Reply> start();

  // Ends the running sign-in, if any.
  void cancel();

 private:
  // The running sign-in: its process (ended through its process descriptor, never by a number
  // that may have been reused), and a number telling sign-ins apart.
  struct Running {
    std::shared_ptr<platform::ChildProcess> child;
    std::uint64_t serial = 0;
  };

  // Forgets the running sign-in if it is still the one numbered `serial`: a newer one may have
  // taken its place.
  void forget(std::uint64_t serial);

  static asio::awaitable<void> read(std::shared_ptr<SignInFlow> self,
                                    std::shared_ptr<platform::ChildProcess> child,
                                    platform::LineReader out,
                                    std::optional<platform::LineReader> err, std::uint64_t serial);

  kelo::Runtime& runtime_;
  std::shared_ptr<const Sequence> sequence_;
  std::shared_ptr<ShellGate> shell_;
  std::filesystem::path resources_;

  std::optional<Running> running_;
  std::uint64_t last_serial_ = 0;
  PanelPin pin_;
};

}  // namespace kelo::worker
