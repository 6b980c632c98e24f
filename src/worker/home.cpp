/*
 * Locates the data folder from the environment, closes it to other users and keeps one process id
 * in a file there. Both the folder and the file path come from kelo_home, so they follow the
 * environment together. Writing prepares the folder before the file goes in, and reading returns
 * the parsed id along with the file's age. A folder owned by another user is the one condition
 * reported as an error.
 */
#include "worker/home.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/atomic_file.hpp"
#include "platform/paths.hpp"
#include "platform/private_folder.hpp"
#include "support/log.hpp"
#include "support/path_text.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::worker {

namespace fs = std::filesystem;

fs::path kelo_home() {
  if (auto home = platform::environment_text("KELO_HOME")) return path_from_utf8(*home);
  if (auto home = platform::environment_text("HOME")) return path_from_utf8(*home) / ".kelo";
  return fs::path(".kelo");
}

fs::path pid_file_path() {
  return kelo_home() / "app-worker.pid";
}

std::expected<void, std::string> make_home_private() {
  const auto home = kelo_home();
  const auto closed = platform::close_own_folder(home);
  if (!closed) {
    // Not a reason to stop: each use of the home fails in its own words if it must.
    log::kelo("could not make " + utf8_of(home) + " private: " + closed.error());
    return {};
  }
  if (*closed == platform::FolderOwner::another_user) {
    return std::unexpected("Kelo's folder " + utf8_of(home) +
                           " belongs to another user, who could read or change what Kelo keeps "
                           "there. Make the folder yours again (or remove it), then start Kelo "
                           "again.");
  }
  return {};
}

// Missing parent folders get ordinary permissions; only the home itself is made private. A failed
// existence check counts as "not there", and the file is still attempted when the folder steps
// fail.
void write_pid_file(std::uint32_t pid) {
  const auto path = pid_file_path();
  const auto home = path.parent_path();
  std::error_code error;
  if (!fs::exists(home, error)) {
    // The home holds the worker's credentials: when we make it, it is ours alone.
    fs::create_directories(home.parent_path(), error);
    (void)platform::make_private_folder(home);
  }
  (void)platform::close_own_folder(home);
  (void)platform::replace_file(path, std::to_string(pid));
}

std::optional<std::uint32_t> parse_pid(std::string_view raw) {
  const auto decoded = utf8::decode_lenient(raw);
  auto text = text::trim(decoded);
  // from_chars does not accept a plus sign, so one is dropped here: "+42" reads as 42, while
  // "++42" and "+-42" are turned away by the next check.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint32_t pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  // The whole text must be used up: "12ab" stops early and 4294967296 overflows 32 bits, and both
  // give nothing.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return pid;
}

PidFileContent read_pid_file() {
  std::ifstream file(pid_file_path(), std::ios::binary);
  if (!file) return {};
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) return {};
  // Readable stays true when the text is no number, even for an empty file. That lets
  // clean_stale_worker delete a file with a useless id, yet leave things alone when nothing could
  // be read.
  PidFileContent read{parse_pid(content.str()), true, std::nullopt};
  std::error_code error;
  const auto written = fs::last_write_time(pid_file_path(), error);
  if (!error) {
    // The file clock may tick finer than the system clock, so the conversion needs an explicit
    // cast. If the time cannot be read, the id is still returned without it.
    read.written = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(written));
  }
  return read;
}

void delete_pid_file() {
  std::error_code error;
  fs::remove(pid_file_path(), error);
}

}  // namespace kelo::worker
