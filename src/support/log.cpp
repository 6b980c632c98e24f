#include "support/log.hpp"

#include <cstdio>
#include <string>

namespace kelo::log {

namespace {
// One fwrite per line: the stream's own lock keeps lines from different threads whole.
void write_line(std::string_view prefix, std::string_view message) {
  std::string line;
  line.reserve(prefix.size() + message.size() + 1);
  line.append(prefix).append(message).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
}  // namespace

void kelo(std::string_view message) {
  write_line("[kelo] ", message);
}
void worker(std::string_view line) {
  write_line("[worker] ", line);
}

}  // namespace kelo::log
