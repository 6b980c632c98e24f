/*
 * Parses version text into three numbers and a list of pre-release identifiers, and orders
 * versions by them. The parser cuts the text at its separators and has each piece checked by
 * read_number or split_identifiers, so the comparison can rely on well-formed parts. Build
 * metadata is checked but takes no part in the order; it survives only in the stored text.
 */
#include "update/semantic_version.hpp"

#include <algorithm>
#include <limits>

namespace kelo::update {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric part: digits only, no leading zero unless it is "0", fitting 64 bits.
std::expected<std::uint64_t, std::string> read_number(std::string_view part,
                                                      std::string_view name) {
  if (part.empty()) return std::unexpected("the " + std::string(name) + " number is missing");
  if (!std::all_of(part.begin(), part.end(), is_digit)) {
    return std::unexpected("the " + std::string(name) + " part \"" + std::string(part) +
                           "\" is not a number");
  }
  if (part.size() > 1 && part.front() == '0') {
    return std::unexpected("the " + std::string(name) + " number has a leading zero");
  }
  std::uint64_t value = 0;
  for (const char c : part) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With
    // 1844674407370955161 read so far, a next digit of 5 gives exactly the 64-bit maximum and
    // passes, while 6 lowers the limit to ...160 and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return std::unexpected("the " + std::string(name) + " number is too large");
    }
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated identifiers of letters, digits and "-", none empty.
std::expected<std::vector<std::string_view>, std::string> split_identifiers(std::string_view text,
                                                                            std::string_view what) {
  // The parts are views into `text` and are valid only as long as it is.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    const auto part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    // A trailing dot leaves `start` at the end of the text, where substr gives an empty part, so
    // "rc." is refused like "rc..1".
    if (part.empty()) return std::unexpected("the " + std::string(what) + " has an empty part");
    if (!std::all_of(part.begin(), part.end(), is_identifier_char)) {
      return std::unexpected("the " + std::string(what) + " part \"" + std::string(part) +
                             "\" holds a character other than letters, digits and \"-\"");
    }
    parts.push_back(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

std::expected<SemanticVersion, std::string> SemanticVersion::parse(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("the version is empty"));
  SemanticVersion version;
  version.text_ = std::string(text);
  auto core = text;
  std::string_view pre_release, build;
  bool has_pre_release = false, has_build = false;
  // The "+" is cut first because build metadata may itself hold a "-": "1.2.3+a-b" has no
  // pre-release. Only the first "-" before it separates, so "1.2.3-x-y" has the pre-release "x-y".
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    // The flag tells "1.2.3+" from "1.2.3": the first has empty metadata and must fail, the second
    // has none.
    has_build = true;
  }
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    pre_release = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre_release = true;
  }
  std::uint64_t* numbers[] = {&version.major_, &version.minor_, &version.patch_};
  const char* names[] = {"major", "minor", "patch"};
  for (int i = 0; i < 3; ++i) {
    const auto dot = i < 2 ? core.find('.') : std::string_view::npos;
    if (i < 2 && dot == std::string_view::npos) {
      return std::unexpected("the " + std::string(names[i + 1]) + " number is missing");
    }
    const auto part = core.substr(0, dot);
    auto number = read_number(part, names[i]);
    if (!number) return std::unexpected(number.error());
    *numbers[i] = *number;
    core = dot == std::string_view::npos ? std::string_view() : core.substr(dot + 1);
  }
  if (has_pre_release) {
    auto parts = split_identifiers(pre_release, "pre-release");
    if (!parts) return std::unexpected(parts.error());
    for (const auto part : *parts) {
      Identifier identifier;
      identifier.text = std::string(part);
      // An identifier of digits alone is a number and may not have a leading zero: "01" is
      // refused, while "0a" is kept as text.
      if (std::all_of(part.begin(), part.end(), is_digit)) {
        auto number = read_number(part, "pre-release");
        if (!number) return std::unexpected(number.error());
        identifier.numeric = true;
        identifier.number = *number;
      }
      version.pre_release_.push_back(std::move(identifier));
    }
  }
  if (has_build) {
    // Only the form is checked here. The parts are never read as numbers, so "001" is fine in
    // build metadata.
    if (auto parts = split_identifiers(build, "build metadata"); !parts) {
      return std::unexpected(parts.error());
    }
  }
  return version;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
  if (auto order = major_ <=> other.major_; order != 0) return order;
  if (auto order = minor_ <=> other.minor_; order != 0) return order;
  if (auto order = patch_ <=> other.patch_; order != 0) return order;
  // A version without a pre-release ranks above any pre-release of it.
  if (pre_release_.empty() || other.pre_release_.empty()) {
    return other.pre_release_.size() == 0
               ? (pre_release_.empty() ? std::strong_ordering::equal : std::strong_ordering::less)
               : std::strong_ordering::greater;
  }
  const auto count = std::min(pre_release_.size(), other.pre_release_.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto& a = pre_release_[i];
    const auto& b = other.pre_release_[i];
    // Numbers compare by value, so rc.2 ranks below rc.10, where text would put "10" first. Text
    // compares by character code, which puts upper-case letters before lower-case ones.
    if (a.numeric && b.numeric) {
      if (auto order = a.number <=> b.number; order != 0) return order;
    } else if (a.numeric != b.numeric) {
      // Numeric identifiers rank below alphanumeric ones.
      return a.numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto order = a.text.compare(b.text) <=> 0; order != 0) {
      return order;
    }
  }
  // With all shared identifiers equal, the longer list ranks higher: 1.0.0-rc is below 1.0.0-rc.1.
  return pre_release_.size() <=> other.pre_release_.size();
}

}  // namespace kelo::update
