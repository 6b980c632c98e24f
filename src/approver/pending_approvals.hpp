// The requests waiting for the person's answer: approval id → the answer slot of the connection
// that waits. Shared by every connection and by answer_approval; its own mutex is held only to
// insert, take or remove one entry.
#pragma once

#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "approver/approval_reply.hpp"
#include "support/async_mutex.hpp"
#include "support/one_shot.hpp"

namespace kelo::approver {

using AnswerSlot = OneShotSender<Answer>;

class PendingApprovals {
 public:
  // Which entry a connection owns: entries under the same id are told apart by it.
  using Ticket = std::uint64_t;

  // The page's list follows this table: `announce` runs while the table is held, so what the
  // page hears of requests and withdrawals comes in the order the table changed.
  using Announce = std::function<void()>;

  // Files `slot` under `approval_id` with the arrival's `token`, then announces it. An entry
  // already there is replaced; its slot closes without an answer, which its connection reads as
  // a denial.
  asio::awaitable<Ticket> insert(std::string approval_id, std::string token, AnswerSlot slot,
                                 Announce announce = {});

  // Takes out the entry for `approval_id`, if there is one, to answer it. Given a `token`, only
  // the entry of that arrival is taken: an answer meant for a request that a newer one replaced
  // leaves the newer one waiting.
  asio::awaitable<std::optional<AnswerSlot>> take(std::string approval_id,
                                                  std::optional<std::string> token = {});

  // Removes the entry `ticket` filed under `approval_id` when it is still there and announces it
  // gone; true when it was. An entry already answered, or replaced by a newer request under the
  // same id, is not on the page any more, and nothing is announced.
  asio::awaitable<bool> remove(std::string approval_id, Ticket ticket, Announce announce_gone = {});

  asio::awaitable<std::size_t> size();

  // Lets go of every entry without answering it, for a program that is ending: each waiting
  // connection's task is left parked on its answer slot, and that slot's sender, kept here,
  // keeps the task alive, so a stopped runtime could never finish it (Windows' completion port
  // waits for every task's work at destruction). Only once the runtime serving the connections
  // has stopped: nothing may hold the table's lock, and the tasks never run again, so no reply
  // is written.
  void drop_all_after_stop();

 private:
  struct Entry {
    Ticket ticket;
    std::string token;
    AnswerSlot slot;
  };

  AsyncMutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
  Ticket last_ticket_ = 0;
};

}  // namespace kelo::approver
