// The page reads the status record through its own type; its list of the record's keys must be
// the core's, in the core's order.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "common/page_contract.hpp"
#include "worker/status_record.hpp"

namespace kelo::worker {
namespace {

// The quoted names of `statusKeys = [ … ]` in the page's contract.
std::vector<std::string> page_status_keys() {
  return test::page_contract_names("export const statusKeys = [", "]",
                                   std::regex("\"([A-Za-z]+)\""));
}

TEST(StatusKeysOnThePage, AreTheCoresKeysInTheCoresOrder) {
  const auto record = to_json(Status{});
  std::vector<std::string> core_keys;
  for (const auto& [key, value] : record.items()) core_keys.push_back(key);
  ASSERT_EQ(core_keys.size(), 16u);
  EXPECT_EQ(page_status_keys(), core_keys);
}

}  // namespace
}  // namespace kelo::worker
