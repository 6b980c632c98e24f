#include "approver/pending_approvals.hpp"

namespace kelo::approver {

asio::awaitable<PendingApprovals::Ticket> PendingApprovals::insert(std::string approval_id,
                                                                   std::string token,
                                                                   AnswerSlot slot,
                                                                   Announce announce) {
  std::optional<AnswerSlot> replaced;
  Ticket ticket = 0;
  {
    auto guard = co_await mutex_.lock();
    ticket = ++last_ticket_;
    if (auto entry = entries_.find(approval_id); entry != entries_.end()) {
      replaced.emplace(std::move(entry->second.slot));
      entry->second = Entry{ticket, std::move(token), std::move(slot)};
    } else {
      entries_.emplace(std::move(approval_id), Entry{ticket, std::move(token), std::move(slot)});
    }
    if (announce) announce();
  }
  // Closing the replaced slot (when `replaced` goes) settles the older connection as denied.
  co_return ticket;
}

asio::awaitable<std::optional<AnswerSlot>> PendingApprovals::take(
    std::string approval_id, std::optional<std::string> token) {
  auto guard = co_await mutex_.lock();
  const auto entry = entries_.find(approval_id);
  if (entry == entries_.end() || (token && *token != entry->second.token)) co_return std::nullopt;
  std::optional<AnswerSlot> slot(std::move(entry->second.slot));
  entries_.erase(entry);
  co_return slot;
}

asio::awaitable<bool> PendingApprovals::remove(std::string approval_id, Ticket ticket,
                                               Announce announce_gone) {
  auto guard = co_await mutex_.lock();
  const auto entry = entries_.find(approval_id);
  if (entry == entries_.end() || entry->second.ticket != ticket) co_return false;
  entries_.erase(entry);
  if (announce_gone) announce_gone();
  co_return true;
}

asio::awaitable<std::size_t> PendingApprovals::size() {
  auto guard = co_await mutex_.lock();
  co_return entries_.size();
}

void PendingApprovals::drop_all_after_stop() {
  entries_.clear();
}

}  // namespace kelo::approver
