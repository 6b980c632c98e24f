#include "update/bundle_install.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <vector>

#include "kelo/settings.hpp"
#include "platform/posix/folder_swap.hpp"
#include "platform/posix/paths.hpp"
#include "platform/posix/process.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::update {

namespace fs = std::filesystem;

namespace {

using Failure = std::unexpected<std::string>;

constexpr std::string_view staging_prefix = ".kelo-update-";
constexpr std::string_view new_program_prefix = ".kelo-new-";

std::string unique_suffix() {
  std::random_device random;
  return std::to_string(random()) + std::to_string(random());
}

bool is_real_folder(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

// Removes names we left beside the bundle in an earlier run that did not finish.
void sweep_leftovers(const fs::path& folder, std::string_view prefix) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with(prefix)) {
      std::error_code ignored;
      fs::remove_all(entry->path(), ignored);
    }
  }
}

std::string last_line_of(const std::string& bytes) {
  const auto text = utf8::decode_lenient(bytes);
  std::string last;
  for (const auto line : text::lines(text)) {
    if (const auto trimmed = text::trim(line); !trimmed.empty()) last = std::string(trimmed);
  }
  return last;
}

}  // namespace

std::expected<InstallLayout, std::string> InstallLayout::under(const fs::path& prefix) {
  InstallLayout layout{prefix / "bin" / "kelo", prefix / "lib" / "kelo"};
  std::error_code error;
  if (fs::symlink_status(layout.program, error).type() != fs::file_type::regular ||
      !is_real_folder(layout.resources)) {
    return Failure("there is no installed " + std::string(settings::product_name) + " under " +
                   prefix.string() + " to replace");
  }
  return layout;
}

std::expected<InstallLayout, std::string> InstallLayout::of_running_program() {
  const auto folder = platform::executable_folder();
  if (folder.filename() != "bin") {
    return Failure("this copy of " + std::string(settings::product_name) +
                   " is not installed (it runs from " + folder.string() +
                   "), so it cannot update itself");
  }
  return under(folder.parent_path());
}

bool InstallLayout::replaceable() const {
  // Asked with the effective ids, as the files would be written.
  const auto writable = [](const fs::path& folder) {
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  };
  return writable(program.parent_path()) && writable(resources.parent_path()) &&
         writable(resources);
}

StagedInstall::StagedInstall(InstallLayout layout, fs::path staging)
    : layout_(std::move(layout)), staging_(std::move(staging)) {}

StagedInstall::~StagedInstall() {
  clean_up();
}

std::expected<std::unique_ptr<StagedInstall>, std::string> StagedInstall::prepare(
    InstallLayout layout) {
  const auto lib = layout.resources.parent_path();
  sweep_leftovers(lib, staging_prefix);
  sweep_leftovers(layout.program.parent_path(), new_program_prefix);
  auto staging = lib / (std::string(staging_prefix) + unique_suffix());
  std::error_code error;
  if (!fs::create_directory(staging, error) || error) {
    return Failure("could not make a folder for the update beside " + layout.resources.string() +
                   ": " + (error ? error.message() : "it exists already"));
  }
  return std::unique_ptr<StagedInstall>(new StagedInstall(std::move(layout), std::move(staging)));
}

asio::awaitable<std::expected<void, std::string>> StagedInstall::unpack() {
  const auto tree = staging_ / "tree";
  std::error_code error;
  fs::create_directory(tree, error);
  if (error) co_return Failure("could not unpack the update: " + error.message());
  std::vector<std::string> argv{"tar", "--extract", "--file=" + package().string(),
                                "--directory=" + tree.string(), "--no-same-owner"};
  const auto run = co_await platform::run_captured(std::move(argv), {.search_path = true});
  if (!run) co_return Failure("could not start tar: " + run.error());
  if (!run->status.success()) {
    auto why = last_line_of(run->err);
    if (why.empty()) why = "tar ended with " + run->status.describe();
    co_return Failure("could not unpack the update: " + why);
  }
  const auto program = tree / "bin" / "kelo";
  const auto status = fs::symlink_status(program, error);
  if (status.type() != fs::file_type::regular ||
      (status.permissions() & fs::perms::owner_exec) == fs::perms::none) {
    co_return Failure(std::string("the update package holds no program at bin/kelo"));
  }
  if (!is_real_folder(tree / "lib" / "kelo")) {
    co_return Failure(std::string("the update package holds no resource folder at lib/kelo"));
  }
  co_return std::expected<void, std::string>{};
}

std::expected<void, std::string> StagedInstall::swap_in() {
  const auto tree = staging_ / "tree";
  // The unpacked files reach the disk before any rename that makes them the install.
  if (auto flushed = platform::flush_file_system(tree); !flushed) {
    return Failure("could not write the update to disk: " + flushed.error());
  }
  const auto bin = layout_.program.parent_path();
  const auto new_program = bin / (std::string(new_program_prefix) + unique_suffix());
  if (auto placed = platform::rename_over(tree / "bin" / "kelo", new_program); !placed) {
    return Failure("could not place the new program in " + bin.string() + ": " + placed.error());
  }
  if (auto swapped = platform::exchange_paths(tree / "lib" / "kelo", layout_.resources); !swapped) {
    std::error_code ignored;
    fs::remove(new_program, ignored);
    return Failure("could not put the new resources in place of " + layout_.resources.string() +
                   ": " + swapped.error());
  }
  if (auto replaced = platform::rename_over(new_program, layout_.program); !replaced) {
    // Put the old resources back so the old program stays whole.
    (void)platform::exchange_paths(tree / "lib" / "kelo", layout_.resources);
    std::error_code ignored;
    fs::remove(new_program, ignored);
    return Failure("could not replace " + layout_.program.string() + ": " + replaced.error());
  }
  platform::flush_folder(layout_.resources.parent_path());
  platform::flush_folder(bin);
  return {};
}

void StagedInstall::clean_up() {
  if (staging_.empty()) return;
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
  staging_.clear();
}

}  // namespace kelo::update
