// The curl tool, through which every web request of the models is made, with the safe options
// every request of this program starts with (platform/curl.hpp).
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/curl.hpp"

namespace kelo::models {

// Where the models read from: the hub's base address (scheme and host) and the curl program.
// Tests point both elsewhere.
struct ModelSources {
  std::string hub_base_address;
  std::string curl_program = platform::curl_program();
  // Where the system's own files are read from (this computer's memory); tests give a folder.
  std::filesystem::path system_root = "/";
  // Where the local runner keeps its models; by default found as docs/models.md says.
  std::optional<std::filesystem::path> model_folder;

  // The build's hub and the curl found on PATH.
  static ModelSources defaults();
};

// `text` for a URL path, with the characters of curl's address patterns ("[", "]", "{", "}")
// percent-encoded: curl reads no patterns, but the hub should see the name as one segment too.
std::string literal_path(std::string_view text);

// The most a hub answer may hold.
inline constexpr std::uint64_t largest_hub_answer = std::uint64_t{16} << 20;  // 16 MiB

// A hub read: "--max-time", `timeout`, "--fail", `url`, the answer capped at
// `largest_hub_answer` (a larger one ends the read as a failure whose `err` says so). The error
// is the start failure's description; otherwise the body and the exit status, for the caller
// to judge.
asio::awaitable<std::expected<platform::CurlRun, std::string>> hub_read(const ModelSources& sources,
                                                                        std::string url,
                                                                        std::string_view timeout);

// Starts a streamed POST of `body` to `url` ("-N", "--fail-with-body", "-X", "POST", "-d", `body`,
// then `url`): an error status still streams its body, and the tool's exit code then says that
// the answer was an error. The error is the start failure's description.
std::expected<std::shared_ptr<platform::ChildProcess>, std::string> start_streamed_post(
    asio::any_io_executor executor, const ModelSources& sources, const std::string& url,
    const std::string& body);

}  // namespace kelo::models
