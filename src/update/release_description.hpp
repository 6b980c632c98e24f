// The release description the update server answers with: the newest release's version and,
// for this platform, where its package is and the package's minisign signature.
//
//   {"version": "0.2.0", "notes": "…", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<base64 of .minisig>"}}}
//
// A description for one platform only may carry `url` and `signature` at the top instead.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "support/json.hpp"
#include "update/semantic_version.hpp"

namespace kelo::update {

struct ReleasePackage {
  std::string url;
  std::string signature;  // the base64 of the package's .minisig file
};

struct Release {
  SemanticVersion version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  ReleasePackage package;
};

// Reads `description`, looking its `platforms` up by `platform_keys` in order (the first key
// found decides); without a match, the top-level `url` and `signature` serve. The error is the
// description's fault in a sentence.
std::expected<Release, std::string> read_release(const Json& description,
                                                 const std::vector<std::string>& platform_keys);

}  // namespace kelo::update
