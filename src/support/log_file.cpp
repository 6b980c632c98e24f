#include "support/log_file.hpp"

#include <array>

#include "support/path_text.hpp"

namespace kelo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view left_out = "\u2026";

bool ends_address(char c) {
  return c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '<' || c == '>' || c == ')';
}

// Each web address's query and fragment become "?…" (or "#…").
std::string without_address_queries(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  std::size_t at = 0;
  while (at < line.size()) {
    const auto scheme_end = line.find("://", at);
    if (scheme_end == std::string_view::npos) break;
    auto end = scheme_end + 3;
    while (end < line.size() && !ends_address(line[end]) && line[end] != '?' && line[end] != '#') {
      ++end;
    }
    out.append(line.substr(at, end - at));
    at = end;
    if (at < line.size() && (line[at] == '?' || line[at] == '#')) {
      out.push_back(line[at]);
      out.append(left_out);
      while (at < line.size() && !ends_address(line[at])) ++at;
    }
  }
  out.append(line.substr(at));
  return out;
}

}  // namespace

std::string without_secrets(std::string_view line) {
  std::string out = without_address_queries(line);
  // The code the person approves in the app is theirs to read on the screen, not the log's.
  constexpr std::array markers = {std::string_view("Your code:")};
  for (const auto marker : markers) {
    const auto found = out.find(marker);
    if (found != std::string::npos) {
      out.erase(found + marker.size());
      out.append(" ").append(left_out);
    }
  }
  return out;
}

LogFile::LogFile(fs::path path, std::uintmax_t limit, std::uintmax_t size)
    : path_(std::move(path)), limit_(limit), size_(size) {
  out_.open(path_, std::ios::binary | std::ios::app);
}

std::expected<LogFile, std::string> LogFile::open(fs::path path, std::uintmax_t limit) {
  std::error_code error;
  auto size = fs::file_size(path, error);
  if (error) size = 0;
  LogFile file(std::move(path), limit, size);
  if (!file.out_.is_open()) return std::unexpected("could not open " + utf8_of(file.path_));
  return file;
}

void LogFile::turn_over() {
  out_.close();
  fs::path old = path_;
  old += ".1";
  std::error_code ignored;
  fs::remove(old, ignored);
  fs::rename(path_, old, ignored);
  out_.clear();
  out_.open(path_, std::ios::binary | std::ios::trunc);
  size_ = 0;
}

void LogFile::write(std::string_view line) {
  std::string kept = without_secrets(line);
  kept.push_back('\n');
  if (size_ > 0 && size_ + kept.size() > limit_) turn_over();
  if (!out_.is_open()) return;
  out_.write(kept.data(), static_cast<std::streamsize>(kept.size()));
  out_.flush();
  size_ += kept.size();
}

}  // namespace kelo
