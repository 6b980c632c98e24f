// The page's typed contract (ui/src/contract.ts), read by the tests that hold the core to it.
#pragma once

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::test {

// The first group of each match of `name` in the contract's text from `opening` to the first
// `closing` after it, in the order they stand; empty when the block is not there.
inline std::vector<std::string> page_contract_names(std::string_view opening,
                                                    std::string_view closing,
                                                    const std::regex& name) {
  std::ifstream file(KELO_PAGE_CONTRACT);
  std::stringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  const auto start = source.find(opening);
  const auto end = source.find(closing, start);
  if (start == std::string::npos || end == std::string::npos) return {};
  const std::string block = source.substr(start, end - start);
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(block.begin(), block.end(), name);
       it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1].str());
  }
  return names;
}

}  // namespace kelo::test
