// Web requests of the updater, made by the curl tool found on PATH (platform/curl.hpp):
// only http and https, and a request that starts on https never follows a redirect to http.
// Bodies are capped as they arrive, announced length or not.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelo::update {

struct WebAnswer {
  int status = 0;    // the HTTP status of the last response
  std::string body;  // raw bytes
};

// Fetches `url` asking for JSON; the body may hold at most `max_bytes`. The error is a
// sentence naming the address and curl's own words.
asio::awaitable<std::expected<WebAnswer, std::string>> fetch_text(const std::string& url,
                                                                  std::uint64_t max_bytes);

// Fetches `url` into the file `target` (created or replaced) and answers the HTTP status.
asio::awaitable<std::expected<int, std::string>> download_to_file(
    const std::string& url, const std::filesystem::path& target, std::uint64_t max_bytes);

// The protocols a redirect may lead to from `url`: "=https" from an https address, else
// "=http,https".
std::string redirect_protocols(std::string_view url);

// True for an absolute http or https address (the scheme in any case).
bool is_web_address(std::string_view url);

}  // namespace kelo::update
