// The release-description reader on any JSON, and the version, date and package-release
// readers on any text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"
#include "update/bundle_install.hpp"
#include "update/release_description.hpp"
#include "update/rfc3339.hpp"
#include "update/semantic_version.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelo::update;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto version = SemanticVersion::parse(text)) {
    // A version equals itself and its own text reads back the same.
    if (*version != *version || *SemanticVersion::parse(version->text()) != *version) {
      __builtin_trap();
    }
  }
  (void)check_rfc3339_date_time(text);
  // What a package says of itself: its version reads back as a version.
  if (const auto stated = read_package_release(text)) {
    if (!SemanticVersion::parse(stated->version.text())) __builtin_trap();
  }
  const auto description = kelo::Json::parse(text, nullptr, false);
  if (description.is_discarded()) return 0;
  static const std::vector<std::string> keys{"linux-x86_64-tarball", "linux-x86_64"};
  if (const auto release = read_release(description, keys)) {
    // Only a description with a version reads, and its version is a version.
    if (!description.contains("version") || release->version.text().empty()) __builtin_trap();
  }
  return 0;
}
