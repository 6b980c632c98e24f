// The curl tool, through which every web request of the models is made: this program makes none
// of its own. It is run from an argument vector, found on PATH by its name.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "platform/posix/process.hpp"

namespace kelo::models {

// Where the models read from: the hub's base address (scheme and host) and the curl program.
// Tests point both elsewhere.
struct ModelSources {
  std::string hub_base_address;
  std::string curl_program = "curl";

  // The build's hub and the curl found on PATH.
  static ModelSources defaults();
};

// `text` for a URL path, with the characters curl would read as a pattern ("[", "]", "{", "}")
// percent-encoded, so a name can never turn one read into many.
std::string literal_path(std::string_view text);

// A hub read: "-sS", "--max-time", `timeout`, "--fail", `url`. The error is the start failure's
// description; otherwise the output and the exit status, for the caller to judge.
asio::awaitable<std::expected<platform::Captured, std::string>> hub_read(
    const ModelSources& sources, std::string url, std::string_view timeout);

// Starts a streamed POST of `body` to `url` ("-sSN", "-X", "POST", `url`, "-d", `body`). The
// error is the start failure's description.
std::expected<std::shared_ptr<platform::ChildProcess>, std::string> start_streamed_post(
    asio::any_io_executor executor, const ModelSources& sources, const std::string& url,
    const std::string& body);

}  // namespace kelo::models
