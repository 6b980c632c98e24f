#include <cstdio>
#include <cstdlib>
#include <random>

#include "kelo/settings.hpp"
#include "platform/default_handler.hpp"
#include "platform/paths.hpp"
#include "platform/private_folder.hpp"
#include "platform/system_error.hpp"
#include "support/path_text.hpp"
#include "update/bundle_install.hpp"

namespace kelo::update {

namespace fs = std::filesystem;

namespace {

using Failure = std::unexpected<std::string>;

constexpr std::wstring_view staging_prefix = L"kelo-update-";

// The installer installs without a window of its own and starts this program again when done.
constexpr std::string_view installer_arguments = "/S /RELAUNCH";

std::wstring unique_suffix() {
  std::random_device random;
  return std::to_wstring(random()) + std::to_wstring(random());
}

// Earlier staging folders: an installer started from one may still be running, and then that one
// stays until the next time.
void sweep_leftovers(const fs::path& temporary) {
  std::error_code error;
  for (fs::directory_iterator it(temporary, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().wstring().starts_with(staging_prefix)) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
}

}  // namespace

std::expected<InstallLayout, std::string> InstallLayout::under(const fs::path& prefix) {
  InstallLayout layout{prefix / (path_from_utf8(settings::product_name).wstring() + L".exe"),
                       prefix};
  std::error_code error;
  if (!fs::is_regular_file(layout.program, error)) {
    return Failure("there is no installed " + std::string(settings::product_name) + " under " +
                   utf8_of(prefix) + " to replace");
  }
  return layout;
}

std::expected<InstallLayout, std::string> InstallLayout::of_running_program() {
  const auto program = platform::running_executable();
  if (program.empty()) return Failure(std::string("the program's own path is not known"));
  return InstallLayout{program, program.parent_path()};
}

bool InstallLayout::replaceable() const {
  return true;
}

fs::path StagedInstall::package() const {
  return staging_ / (settings::installer_kind == "msi" ? "kelo-setup.msi" : "kelo-setup.exe");
}

std::expected<std::unique_ptr<StagedInstall>, std::string> StagedInstall::prepare(
    InstallLayout layout) {
  std::error_code error;
  const auto temporary = fs::temp_directory_path(error);
  if (error) {
    return Failure("could not find the temporary folder for the update: " +
                   platform::error_code_text(error));
  }
  sweep_leftovers(temporary);
  auto staging = temporary / (std::wstring(staging_prefix) + unique_suffix());
  if (!fs::create_directory(staging, error) || error) {
    return Failure("could not make a folder for the update in " + utf8_of(temporary) + ": " +
                   (error ? platform::error_code_text(error) : std::string("it exists already")));
  }
  // This user's alone: nobody else may put another installer in its place.
  if (auto closed = platform::close_own_folder(staging); !closed) {
    fs::remove(staging, error);
    return Failure("could not make a folder for the update in " + utf8_of(temporary) + ": " +
                   closed.error());
  }
  return std::unique_ptr<StagedInstall>(new StagedInstall(std::move(layout), std::move(staging)));
}

asio::awaitable<std::expected<PackageRelease, std::string>> StagedInstall::unpack(
    std::string_view signed_comment) {
  auto release = read_package_release(signed_comment);
  if (!release) {
    co_return Failure("the installer's signature does not say which release it is: " +
                      release.error());
  }
  co_return release;
}

std::expected<void, std::string> StagedInstall::swap_in() {
  const auto installer = package();
  if (auto started = platform::open_program(utf8_of(installer), installer_arguments); !started) {
    return Failure("could not start the installer " + utf8_of(installer) + ": " + started.error());
  }
  // The installer replaces this program, which must not be running then. What was written is
  // on its way out first; nothing else runs.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace kelo::update
