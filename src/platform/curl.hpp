// The curl tool, through which every web request of this program is made: it speaks no HTTP of
// its own. Each request is one argument vector (no shell) that starts with the same safe options:
// the user's curl configuration ignored ("-q", which must come first), the address taken as
// written and never as a pattern ("--globoff": "[1-9]" or "{a,b}" is not many requests), only
// http and https (redirects included) and a connection time-out.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.hpp"

namespace kelo::platform {

// The curl this system uses: "curl" from PATH on Linux, %SystemRoot%\System32\curl.exe on
// Windows.
std::string curl_program();

struct CurlRequest {
  std::string program = curl_program();  // found on PATH when it has no slash
  std::string url;
  // Options of this request alone, placed after the common ones and before the address.
  std::vector<std::string> options;
  // Redirects are followed (at most 10) when set; `redirect_protocols` then says where to.
  bool follow_redirects = false;
  std::string redirect_protocols = "=http,https";
  std::optional<std::chrono::seconds> max_time;
  // The body read at most: past it curl is ended, whatever the server said of the length (a
  // chunked body announces none).
  std::uint64_t max_bytes = 0;
  // Where the body goes (created or replaced, mode 0600); in memory when not set.
  std::optional<std::filesystem::path> into_file;
};

struct CurlRun {
  std::string body;             // in memory only
  std::uint64_t body_size = 0;  // bytes received
  bool too_large = false;       // the body went past `max_bytes` and curl was ended
  int http_status = 0;          // of the last response; 0 when none came back
  std::string err;              // curl's own words on standard error, raw bytes
  ExitStatus status;
};

// The options every curl command line starts with, after the program's name.
std::vector<std::string> curl_common_options();

// Runs one request to its end. The error is the start failure's (or the file's) description.
asio::awaitable<std::expected<CurlRun, std::string>> run_curl(CurlRequest request);

// Starts a request whose output the caller reads as it streams: `program`, the common options,
// `options`, then the address last. The error is the start failure's description.
std::expected<std::shared_ptr<ChildProcess>, std::string> start_curl(
    asio::any_io_executor executor, std::string program, std::vector<std::string> options,
    std::string url);

}  // namespace kelo::platform
