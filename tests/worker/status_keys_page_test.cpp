// The page reads the status record through its own type; its list of the record's keys must be
// the core's, in the core's order.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "worker/status_record.hpp"

namespace kelo::worker {
namespace {

// The quoted names of `statusKeys = [ … ]` in the page's contract.
std::vector<std::string> page_status_keys() {
  std::ifstream file(KELO_PAGE_CONTRACT);
  std::stringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  const auto start = source.find("export const statusKeys = [");
  const auto end = source.find(']', start);
  if (start == std::string::npos || end == std::string::npos) return {};
  const std::string list = source.substr(start, end - start);
  std::vector<std::string> keys;
  const std::regex quoted("\"([A-Za-z]+)\"");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted);
       it != std::sregex_iterator(); ++it) {
    keys.push_back((*it)[1].str());
  }
  return keys;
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
