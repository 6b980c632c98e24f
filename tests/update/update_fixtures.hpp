// Real parts for the update tests: a throwaway minisign key pair made with the minisign tool,
// a loopback web server (tests/fixtures/update/server.mjs), an install tree to replace and
// release packages made with tar.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/temp_folder.hpp"
#include "platform/process.hpp"
#include "support/runtime.hpp"
#include "update/bundle_install.hpp"

namespace kelo::test {

std::string base64(std::string_view bytes);

// Runs a tool found on PATH to its end; a failure to start or a non-zero exit throws.
platform::Captured run_tool(Runtime& runtime, std::vector<std::string> argv);

class SigningKey {
 public:
  explicit SigningKey(Runtime& runtime);

  // The public-key file and its base64 form (152 characters for most keys), as the updater's
  // setting holds it.
  std::string public_key_file() const;
  std::string public_key_setting() const { return base64(public_key_file()); }

  // The text of a .minisig file for `file`, prehashed unless `legacy`.
  std::string sign(const std::filesystem::path& file, std::string_view trusted_comment = "",
                   bool legacy = false) const;

 private:
  Runtime& runtime_;
  TempFolder folder_;
};

class UpdateServer {
 public:
  explicit UpdateServer(Runtime& runtime);
  ~UpdateServer();

  // "http://127.0.0.1:<port>".
  const std::string& base_url() const { return base_url_; }
  // Serves `body` at `path` with `status`.
  void put(std::string_view path, std::string_view body, int status = 200) const;
  // Serves a body without a length that never ends at `path`.
  void put_endless(std::string_view path) const;
  // The paths requested so far, in order.
  std::vector<std::string> requested_paths() const;
  // The Accept header of each request, in order.
  std::vector<std::string> accepted_types() const;

 private:
  Runtime& runtime_;
  TempFolder folder_;
  std::shared_ptr<platform::ChildProcess> child_;
  std::string base_url_;
};

// An installed bundle under a folder of the test's own: bin/kelo and lib/kelo/runtime/worker.mjs
// holding `version`.
class FakeInstall {
 public:
  explicit FakeInstall(std::string_view version = "0.1.7");
  update::InstallLayout layout() const;
  // What bin/kelo and lib/kelo/runtime/worker.mjs hold now.
  std::string program() const;
  std::string resource() const;
  // The names in the prefix's bin and lib folders, sorted.
  std::vector<std::string> entries() const;
  const std::filesystem::path& prefix() const { return folder_.path(); }

 private:
  TempFolder folder_;
};

// Writes a bundle tree holding `version` under `folder` / "tree-<name>", with the
// lib/kelo/release.json the release tooling writes (`version`, "linux", `arch`), lets `adjust`
// change the tree, and packs it as `folder` / `name`; returns the package's path.
std::filesystem::path make_package(
    Runtime& runtime, const std::filesystem::path& folder, std::string_view version,
    std::string_view name = "kelo.tar.gz", std::string_view arch = "x86_64",
    const std::function<void(const std::filesystem::path& tree)>& adjust = nullptr);

// Packs `package`'s members again with one more entry, written as no tar tool would write it
// from a tree: `kind` is "absolute" (a file named by an absolute path), "parent" (a name that
// climbs out with ".."), "link" (a link to an absolute path) or "through" (that link, then a
// file through it).
// `outside` is where the entry aims. Returns the new package's path.
std::filesystem::path add_hostile_entry(Runtime& runtime, const std::filesystem::path& package,
                                        std::string_view kind,
                                        const std::filesystem::path& outside);

}  // namespace kelo::test
