#include "update/bundle_install.hpp"

#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "kelo/settings.hpp"
#include "platform/folder_swap.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "support/json.hpp"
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

constexpr std::uintmax_t largest_release_file = 64 * 1024;

// Why a member name of the package may not be unpacked: absolute, or with a ".." part.
bool is_unsafe_name(std::string_view name) {
  if (name.starts_with('/')) return true;
  for (const auto& part : fs::path(name)) {
    if (part == "..") return true;
  }
  return false;
}

// The first thing in `tree` that leads outside it or is not a plain file, folder or link: a
// link whose target is absolute or climbs out, a device, a pipe or a socket.
std::optional<std::string> first_escape(const fs::path& tree) {
  std::error_code error;
  for (fs::recursive_directory_iterator entry(tree, error), end; !error && entry != end;
       entry.increment(error)) {
    const auto relative = entry->path().lexically_relative(tree);
    const auto type = entry->symlink_status(error).type();
    if (type == fs::file_type::symlink) {
      const auto target = fs::read_symlink(entry->path(), error);
      const auto landing = (relative.parent_path() / target).lexically_normal();
      if (error || target.is_absolute() || landing.empty() || *landing.begin() == "..") {
        return "the link " + relative.string() + " leads outside the package";
      }
    } else if (type != fs::file_type::regular && type != fs::file_type::directory) {
      return relative.string() + " is not a file, a folder or a link";
    }
  }
  if (error) return "could not look through the unpacked update: " + error.message();
  return std::nullopt;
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
  return platform::may_change_folder(program.parent_path()) &&
         platform::may_change_folder(resources.parent_path()) &&
         platform::may_change_folder(resources);
}

fs::path StagedInstall::package() const {
  return staging_ / "package";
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

asio::awaitable<std::expected<PackageRelease, std::string>> StagedInstall::unpack(
    std::string_view /*signed_comment*/) {
  const auto tree = staging_ / "tree";
  std::error_code error;
  fs::create_directory(tree, error);
  if (error) co_return Failure("could not unpack the update: " + error.message());
  const auto tar_failure = [](const platform::Captured& run) {
    auto why = last_line_of(run.err);
    if (why.empty()) why = "tar ended with " + run.status.describe();
    return Failure("could not unpack the update: " + why);
  };

  // The names first: tar would strip a leading "/" and unpack the member inside, where it is no
  // less a sign of a package made to reach elsewhere.
  // Built apart from the co_await: GCC 12 cannot keep a braced list across a suspension.
  std::vector<std::string> list_argv{"tar", "--list", "--file=" + package().string()};
  const auto listed = co_await platform::run_captured(std::move(list_argv), {.search_path = true});
  if (!listed) co_return Failure("could not start tar: " + listed.error());
  if (!listed->status.success()) co_return tar_failure(*listed);
  for (const auto name : text::lines(listed->out)) {
    if (is_unsafe_name(name)) {
      co_return Failure("the update package holds an entry outside its folder: " +
                        utf8::decode_lenient(name));
    }
  }
  std::vector<std::string> extract_argv{"tar", "--extract", "--file=" + package().string(),
                                        "--directory=" + tree.string(), "--no-same-owner"};
  const auto unpacked =
      co_await platform::run_captured(std::move(extract_argv), {.search_path = true});
  if (!unpacked) co_return Failure("could not start tar: " + unpacked.error());
  if (!unpacked->status.success()) co_return tar_failure(*unpacked);
  if (auto escape = first_escape(tree)) {
    co_return Failure("the update package is refused: " + utf8::decode_lenient(*escape));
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
  const auto stated = tree / "lib" / "kelo" / "release.json";
  const auto stated_status = fs::symlink_status(stated, error);
  if (stated_status.type() != fs::file_type::regular) {
    co_return Failure(std::string("the update package does not say which release it is"));
  }
  if (fs::file_size(stated, error) > largest_release_file || error) {
    co_return Failure(std::string("the update package's lib/kelo/release.json is too large"));
  }
  std::ifstream file(stated, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto release = read_package_release(text);
  if (!release) {
    co_return Failure("the update package's lib/kelo/release.json cannot be read: " +
                      release.error());
  }
  co_return std::move(*release);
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

}  // namespace kelo::update
