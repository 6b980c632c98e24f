// The self-update component: asks the update server for the release description of this
// platform and, for a newer release, downloads its package, verifies the minisign signature
// with the configured public key and installs it. Nothing that fails verification is unpacked.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "support/runtime.hpp"
#include "update/bundle_install.hpp"
#include "update/release_description.hpp"
#include "update/update_target.hpp"

namespace kelo::update {

struct UpdaterSettings {
  std::string endpoint;    // a pattern with placeholders, see endpoint_pattern()
  std::string public_key;  // the base64 of a minisign public-key file
  UpdateTarget target;
  std::expected<InstallLayout, std::string> install;  // where the running copy is installed

  // The build's settings, this program's version and its own install.
  static UpdaterSettings built_in();
};

class Updater {
 public:
  // `runtime` runs the blocking file work (hashing, swapping, removing).
  Updater(UpdaterSettings settings, Runtime& runtime);

  // A release newer than the running version, or nothing when there is none (the server
  // answered 204 No Content, or its release is not newer). The error is a sentence.
  asio::awaitable<std::expected<std::optional<Release>, std::string>> check();

  // Awaited once the package is verified, just before it is put in place.
  using BeforeInstall = std::function<asio::awaitable<void>()>;

  // Downloads, verifies and installs `release`, awaiting `before_install` (when given) between
  // the two. The error is a sentence; on any failure the installed bundle is as it was.
  asio::awaitable<std::expected<void, std::string>> download_and_install(
      const Release& release, const BeforeInstall& before_install = {});

  const UpdaterSettings& settings() const { return settings_; }

 private:
  UpdaterSettings settings_;
  Runtime& runtime_;
};

}  // namespace kelo::update
