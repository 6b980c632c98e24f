// Installing a release. The running copy's bundle is replaced by the release's package, which
// says of itself which release it is (signed with the rest, unlike the server's description):
//
//   {"version": "0.2.0", "target": "linux", "arch": "x86_64"}
//
// Linux: the installed bundle is the program <prefix>/bin/kelo and its resource folder
// <prefix>/lib/kelo; a release package is a compressed tarball of such a tree (bin/kelo and
// lib/kelo at its top; anything else in it is left alone), and the release tooling writes the
// statement above into it as lib/kelo/release.json. A package whose entries would land outside
// the staging folder (absolute names, "..", links that lead out, devices) is refused whole. The
// package is downloaded and unpacked in a staging folder beside the resource folder, so nothing
// of the install changes until it is whole on disk. Then the two resource folders are exchanged
// in one step and the new program is renamed over the old one. The running program keeps its
// open files; the next start runs the new release. An install interrupted before the swap
// leaves the old bundle untouched; one interrupted between the two renames leaves the old
// program with the new resources, which the next update check repairs by installing again.
//
// Windows: the package is the release's installer (of the kind the running copy came from,
// settings::installer_kind), downloaded into a staging folder of this user's own in the temporary
// folder. The statement is the trusted comment of the installer's minisign signature (which the
// signature's global part signs). Installing starts the installer through the shell's open action
// in a shown window, with "/S /RELAUNCH" (install silently, then start Kelo again), and ends this
// program at once with exit code 0, so the installer can replace it; the staging folder is swept
// at the next update.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "update/semantic_version.hpp"

namespace kelo::update {

// What a package says of itself in lib/kelo/release.json.
struct PackageRelease {
  SemanticVersion version;
  std::string target;
  std::string arch;
};

// Reads the text of release.json. The error says what is wrong with it.
std::expected<PackageRelease, std::string> read_package_release(std::string_view text);

struct InstallLayout {
  std::filesystem::path program;    // <prefix>/bin/kelo (Windows: the running program)
  std::filesystem::path resources;  // <prefix>/lib/kelo (Windows: the program's folder)

  // The bundle under `prefix`; an error sentence when it is not there.
  static std::expected<InstallLayout, std::string> under(const std::filesystem::path& prefix);
  // The bundle of the running program; a copy run from its build folder has none.
  static std::expected<InstallLayout, std::string> of_running_program();

  // Whether this user may replace the bundle: the program's folder, the folder holding the
  // resource folder and the resource folder itself are all writable. A copy installed by the
  // package manager is not (its folders belong to root). On Windows the installer asks for what
  // it needs, so a copy always may.
  bool replaceable() const;
};

// One install in progress, from its staging folder to the swap. Whatever is left of the
// staging folder is removed when the object goes (call clean_up() to do it on a pool thread).
class StagedInstall {
 public:
  // Removes what an earlier interrupted install left beside the bundle and makes a new
  // staging folder. Blocking file work.
  static std::expected<std::unique_ptr<StagedInstall>, std::string> prepare(InstallLayout layout);

  ~StagedInstall();
  StagedInstall(const StagedInstall&) = delete;
  StagedInstall& operator=(const StagedInstall&) = delete;

  // Where the package is to be downloaded.
  std::filesystem::path package() const;

  // What the package says of itself, `signed_comment` being the verified signature's trusted
  // comment. Linux: unpacks the package with the tar tool found on PATH, checks that it holds a
  // bundle and nothing that leads outside it, and reads its release.json. Windows: reads the
  // comment.
  asio::awaitable<std::expected<PackageRelease, std::string>> unpack(
      std::string_view signed_comment);

  // Puts the unpacked bundle in place of the installed one (blocking file work). On Windows it
  // starts the installer and ends this program, returning only when the installer could not be
  // started.
  std::expected<void, std::string> swap_in();

  // Removes the staging folder (and with it the old resource folder after a swap).
  void clean_up();

 private:
  StagedInstall(InstallLayout layout, std::filesystem::path staging);

  InstallLayout layout_;
  std::filesystem::path staging_;
};

}  // namespace kelo::update
