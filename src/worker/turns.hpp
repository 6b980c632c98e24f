// Operations that must not overlap, though each awaits along the way (a start waits for the old
// worker to end), take turns in the order they asked. Turns are only taken and handed on by code
// on the supervisor's sequence, so they need no lock of their own.
#pragma once

#include <asio/awaitable.hpp>
#include <deque>
#include <memory>
#include <utility>

#include "support/one_shot.hpp"
#include "worker/sequence.hpp"

namespace kelo::worker {

class Turns {
 public:
  explicit Turns(const Sequence& sequence) : sequence_(sequence) {}

  Turns(const Turns&) = delete;
  Turns& operator=(const Turns&) = delete;

  // The caller's turn, which lasts until this is destroyed (or moved from and destroyed).
  class Turn {
   public:
    Turn() = default;
    explicit Turn(Turns* owner) : owner_(owner) {}
    Turn(Turn&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Turn& operator=(Turn&& other) noexcept {
      if (this != &other) {
        end();
        owner_ = std::exchange(other.owner_, nullptr);
      }
      return *this;
    }
    ~Turn() { end(); }

   private:
    void end() {
      if (auto* owner = std::exchange(owner_, nullptr)) owner->hand_on();
    }
    Turns* owner_ = nullptr;
  };

  // Waits until every turn asked for earlier has ended.
  asio::awaitable<Turn> take() {
    sequence_.check();
    if (!taken_) {
      taken_ = true;
      co_return Turn(this);
    }
    auto [sender, receiver] = make_one_shot<bool>();
    waiting_.push_back(std::move(sender));
    // The turn is handed over with `taken_` still set: nobody can slip in between.
    (void)co_await receiver.receive();
    co_return Turn(this);
  }

 private:
  // Runs where the turn's holder ends, on the sequence (or when the runtime is torn down with a
  // turn still held, where nothing waits any more).
  void hand_on() {
    if (waiting_.empty()) {
      taken_ = false;
      return;
    }
    auto next = std::move(waiting_.front());
    waiting_.pop_front();
    next.send(true);
  }

  const Sequence& sequence_;
  bool taken_ = false;
  std::deque<OneShotSender<bool>> waiting_;
};

}  // namespace kelo::worker
