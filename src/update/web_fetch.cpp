#include "update/web_fetch.hpp"

#include <chrono>
#include <vector>

#include "kelo/settings.hpp"
#include "platform/curl.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::update {

using namespace std::chrono_literals;

namespace {

using Failure = std::unexpected<std::string>;

// A request of the updater: redirects followed, never from https to plain http, a user agent
// naming this program, and time-outs so a stalled server cannot hold the updater for ever.
platform::CurlRequest updater_request(const std::string& url, std::string_view accept,
                                      std::uint64_t max_bytes, std::chrono::seconds max_time) {
  platform::CurlRequest request;
  request.url = url;
  request.options = {
      "--speed-limit", "1024",
      "--speed-time",  "60",
      "--user-agent",  std::string(settings::product_name) + "/" + std::string(settings::version),
      "--header",      "Accept: " + std::string(accept)};
  request.follow_redirects = true;
  request.redirect_protocols = redirect_protocols(url);
  request.max_time = max_time;
  request.max_bytes = max_bytes;
  return request;
}

// curl's last line of complaint, or how it ended when it said nothing.
std::string curl_failure(const platform::CurlRun& run) {
  const auto text = utf8::decode_lenient(run.err);
  std::string last;
  for (const auto line : text::lines(text)) {
    const auto trimmed = text::trim(line);
    if (!trimmed.empty()) last = std::string(trimmed);
  }
  return last.empty() ? "curl ended with " + run.status.describe() : last;
}

std::string larger_than(std::uint64_t max_bytes) {
  return "the answer is larger than " + std::to_string(max_bytes) + " bytes";
}

}  // namespace

std::string redirect_protocols(std::string_view url) {
  const bool https = url.size() >= 8 && (url[0] | 0x20) == 'h' && (url[1] | 0x20) == 't' &&
                     (url[2] | 0x20) == 't' && (url[3] | 0x20) == 'p' && (url[4] | 0x20) == 's' &&
                     url.substr(5, 3) == "://";
  return https ? "=https" : "=http,https";
}

bool is_web_address(std::string_view url) {
  const auto starts_with_scheme = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      const char c = url[i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) return false;
    }
    return true;
  };
  return starts_with_scheme("http://") || starts_with_scheme("https://");
}

asio::awaitable<std::expected<WebAnswer, std::string>> fetch_text(const std::string& url,
                                                                  std::uint64_t max_bytes) {
  if (!is_web_address(url)) co_return Failure("not a web address: " + url);
  const auto run =
      co_await platform::run_curl(updater_request(url, "application/json", max_bytes, 120s));
  if (!run) co_return Failure("could not start curl: " + run.error());
  if (run->too_large) co_return Failure("could not fetch " + url + ": " + larger_than(max_bytes));
  if (!run->status.success())
    co_return Failure("could not fetch " + url + ": " + curl_failure(*run));
  if (run->http_status == 0) {
    co_return Failure("could not fetch " + url + ": no HTTP response came back");
  }
  co_return WebAnswer{run->http_status, std::move(run->body)};
}

asio::awaitable<std::expected<int, std::string>> download_to_file(
    const std::string& url, const std::filesystem::path& target, std::uint64_t max_bytes) {
  if (!is_web_address(url)) co_return Failure("the package address is not a web address: " + url);
  auto request = updater_request(url, "application/octet-stream", max_bytes, 3600s);
  request.into_file = target;
  const auto run = co_await platform::run_curl(std::move(request));
  if (!run) co_return Failure("could not download " + url + ": " + run.error());
  if (run->too_large) {
    co_return Failure("could not download " + url + ": the package is larger than " +
                      std::to_string(max_bytes) + " bytes");
  }
  if (!run->status.success()) {
    co_return Failure("could not download " + url + ": " + curl_failure(*run));
  }
  if (run->http_status == 0) {
    co_return Failure("could not download " + url + ": no HTTP response came back");
  }
  co_return run->http_status;
}

}  // namespace kelo::update
