// The table of waiting requests: one entry per id, replaced entries settled as denials, and
// removal that never touches a newer entry under the same id.
#include <gtest/gtest.h>

#include "approver/pending_approvals.hpp"
#include "common/run_sync.hpp"

namespace kelo::approver {
namespace {

using test::run_sync;

TEST(PendingApprovals, ReplacingAnEntryClosesTheOlderSlotWithoutAnAnswer) {
  Runtime runtime;
  PendingApprovals table;
  auto [first_slot, first] = make_one_shot<Answer>();
  auto [second_slot, second] = make_one_shot<Answer>();
  const auto older = run_sync(runtime, table.insert("a1", "t1", std::move(first_slot)));
  const auto newer = run_sync(runtime, table.insert("a1", "t2", std::move(second_slot)));
  EXPECT_EQ(run_sync(runtime, first.receive()), std::nullopt);
  EXPECT_EQ(run_sync(runtime, table.size()), 1u);

  // The older connection going away must leave the newer entry in place, unannounced.
  int gone = 0;
  const auto count_gone = [&] { ++gone; };
  EXPECT_FALSE(run_sync(runtime, table.remove("a1", older, count_gone)));
  EXPECT_EQ(run_sync(runtime, table.size()), 1u);
  EXPECT_EQ(gone, 0);

  auto taken = run_sync(runtime, table.take("a1"));
  ASSERT_TRUE(taken);
  taken->send(Answer{true, true});
  const auto answer = run_sync(runtime, second.receive());
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->allow);
  EXPECT_FALSE(run_sync(runtime, table.take("a1")));
  EXPECT_FALSE(run_sync(runtime, table.remove("a1", newer, count_gone)));
  EXPECT_EQ(gone, 0);

  // A request that is still waiting when its client goes is announced gone, once.
  auto [third_slot, third] = make_one_shot<Answer>();
  const auto waiting = run_sync(runtime, table.insert("a2", "t3", std::move(third_slot)));
  EXPECT_TRUE(run_sync(runtime, table.remove("a2", waiting, count_gone)));
  EXPECT_FALSE(run_sync(runtime, table.remove("a2", waiting, count_gone)));
  EXPECT_EQ(gone, 1);
}

TEST(PendingApprovals, ATokenTakesOnlyTheArrivalItWasGivenTo) {
  Runtime runtime;
  PendingApprovals table;
  auto [old_slot, old_waiting] = make_one_shot<Answer>();
  auto [new_slot, new_waiting] = make_one_shot<Answer>();
  run_sync(runtime, table.insert("a1", "old", std::move(old_slot)));
  run_sync(runtime, table.insert("a1", "new", std::move(new_slot)));
  EXPECT_EQ(run_sync(runtime, old_waiting.receive()), std::nullopt);

  // The answer meant for the replaced arrival finds nothing, and the newer one stays filed.
  for (const char* stale : {"old", "", "NEW"}) {
    EXPECT_FALSE(run_sync(runtime, table.take("a1", std::string(stale)))) << stale;
  }
  EXPECT_EQ(run_sync(runtime, table.size()), 1u);
  EXPECT_TRUE(run_sync(runtime, table.take("a1", std::string("new"))));
  EXPECT_EQ(run_sync(runtime, table.size()), 0u);

  // Without a token the entry under the id is taken, whichever arrival it is.
  auto [any_slot, any_waiting] = make_one_shot<Answer>();
  run_sync(runtime, table.insert("a2", "t", std::move(any_slot)));
  EXPECT_TRUE(run_sync(runtime, table.take("a2")));
}

}  // namespace
}  // namespace kelo::approver
