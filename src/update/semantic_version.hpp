// Release versions in semantic-versioning form (MAJOR.MINOR.PATCH, an optional pre-release
// after "-", optional build facts after "+") and their order of precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::update {

class SemanticVersion {
 public:
  // Reads `text` strictly; the error says what is wrong with it.
  static std::expected<SemanticVersion, std::string> parse(std::string_view text);

  // Precedence: numbers first, then a pre-release before its release, then the pre-release
  // identifiers one by one. Build facts take no part.
  std::strong_ordering operator<=>(const SemanticVersion& other) const;
  bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }

  const std::string& text() const { return text_; }

 private:
  struct Identifier {
    bool numeric = false;
    std::uint64_t number = 0;
    std::string text;
  };

  std::string text_;
  std::uint64_t major_ = 0, minor_ = 0, patch_ = 0;
  std::vector<Identifier> pre_release_;
};

}  // namespace kelo::update
