// Web requests of the updater, made by the curl tool found on PATH: one argument vector each,
// no shell, the user's curl configuration ignored, only http and https (redirects included).
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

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

// True for an absolute http or https address (the scheme in any case).
bool is_web_address(std::string_view url);

}  // namespace kelo::update
