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
  const auto older = run_sync(runtime, table.insert("a1", std::move(first_slot)));
  const auto newer = run_sync(runtime, table.insert("a1", std::move(second_slot)));
  EXPECT_EQ(run_sync(runtime, first.receive()), std::nullopt);
  EXPECT_EQ(run_sync(runtime, table.size()), 1u);

  // The older connection going away must leave the newer entry in place.
  EXPECT_TRUE(run_sync(runtime, table.remove("a1", older)));
  EXPECT_EQ(run_sync(runtime, table.size()), 1u);

  auto taken = run_sync(runtime, table.take("a1"));
  ASSERT_TRUE(taken);
  taken->send(Answer{true, true});
  const auto answer = run_sync(runtime, second.receive());
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->allow);
  EXPECT_FALSE(run_sync(runtime, table.take("a1")));
  EXPECT_FALSE(run_sync(runtime, table.remove("a1", newer)));
}

}  // namespace
}  // namespace kelo::approver
