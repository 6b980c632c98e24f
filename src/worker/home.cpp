#include "worker/home.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/posix/paths.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::worker {

namespace fs = std::filesystem;

fs::path kelo_home() {
  if (auto home = platform::environment_text("KELO_HOME")) return fs::path(*home);
  if (auto home = platform::environment_text("HOME")) return fs::path(*home) / ".kelo";
  return fs::path(".kelo");
}

fs::path pid_file_path() {
  return kelo_home() / "app-worker.pid";
}

void write_pid_file(std::uint32_t pid) {
  const auto path = pid_file_path();
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << pid;
}

std::optional<std::uint32_t> parse_pid(std::string_view raw) {
  const auto decoded = utf8::decode_lenient(raw);
  auto text = text::trim(decoded);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint32_t pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return pid;
}

PidFileContent read_pid_file() {
  std::ifstream file(pid_file_path(), std::ios::binary);
  if (!file) return {};
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) return {};
  return {parse_pid(content.str()), true};
}

void delete_pid_file() {
  std::error_code error;
  fs::remove(pid_file_path(), error);
}

}  // namespace kelo::worker
