// What this copy of the program is, as the update server sees it: the system, the processor
// architecture, the kind of package it was installed from, and its version.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kelo/settings.hpp"
#include "support/build_system.hpp"

namespace kelo::update {

// The build's processor architecture: "x86_64", "aarch64", …
std::string_view build_architecture();

struct UpdateTarget {
  std::string target = std::string(build_system);
  std::string arch = std::string(build_architecture());
  // The kind of package this copy came from: on Linux a compressed tarball of the install tree,
  // on Windows its installer's kind ("nsis" or "msi").
  std::string bundle_type =
      std::string(build_system == "windows" ? settings::installer_kind : "tarball");
  std::string current_version;

  // The release description's platform keys to try, in order: "linux-x86_64-tarball" (or
  // "windows-x86_64-nsis"), then "linux-x86_64".
  std::vector<std::string> platform_keys() const;
};

// The update endpoint for a server: its base address followed by
// "/download/update/{{target}}/{{arch}}/{{current_version}}".
std::string endpoint_pattern(std::string_view base_address);

// Replaces the placeholders of `pattern`, written raw ("{{arch}}") or percent-encoded
// ("%7B%7Barch%7D%7D", either case of hex digits), by the target's values; `{{bundle_type}}`
// too.
std::string expand_endpoint(std::string_view pattern, const UpdateTarget& target);

}  // namespace kelo::update
