#include "support/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace kelo::log {

namespace {

std::mutex sink_mutex;
std::function<void(std::string_view)>& sink() {
  static std::function<void(std::string_view)> held;
  return held;
}

// One fwrite per line: the stream's own lock keeps lines from different threads whole.
void write_line(std::string_view prefix, std::string_view message) {
  std::string line;
  line.reserve(prefix.size() + message.size() + 1);
  line.append(prefix).append(message).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::lock_guard lock(sink_mutex);
  if (sink()) sink()(std::string_view(line).substr(0, line.size() - 1));
}

}  // namespace

void kelo(std::string_view message) {
  write_line("[kelo] ", message);
}
void worker(std::string_view line) {
  write_line("[worker] ", line);
}

void also_write_to(std::function<void(std::string_view line)> to) {
  std::lock_guard lock(sink_mutex);
  sink() = std::move(to);
}

}  // namespace kelo::log
