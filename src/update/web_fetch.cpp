#include "update/web_fetch.hpp"

#include <charconv>
#include <vector>

#include "kelo/settings.hpp"
#include "platform/posix/process.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::update {

namespace {

using Failure = std::unexpected<std::string>;

// Options common to every request: no configuration file (-q must come first), quiet but for
// errors, redirects followed within http and https, and time-outs so a stalled server cannot
// hold the updater for ever.
std::vector<std::string> curl_command(std::string_view accept, std::uint64_t max_bytes) {
  return {"curl",
          "-q",
          "--silent",
          "--show-error",
          "--location",
          "--max-redirs",
          "10",
          "--proto",
          "=http,https",
          "--proto-redir",
          "=http,https",
          "--connect-timeout",
          "30",
          "--speed-limit",
          "1024",
          "--speed-time",
          "60",
          "--max-filesize",
          std::to_string(max_bytes),
          "--user-agent",
          std::string(settings::product_name) + "/" + std::string(settings::version),
          "--header",
          "Accept: " + std::string(accept)};
}

// curl's last line of complaint, or how it ended when it said nothing.
std::string curl_failure(const platform::Captured& run) {
  const auto text = utf8::decode_lenient(run.err);
  std::string last;
  for (const auto line : text::lines(text)) {
    const auto trimmed = text::trim(line);
    if (!trimmed.empty()) last = std::string(trimmed);
  }
  return last.empty() ? "curl ended with " + run.status.describe() : last;
}

std::expected<int, std::string> read_status(std::string_view text) {
  int status = 0;
  const auto trimmed = text::trim(text);
  const auto [end, error] =
      std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), status);
  if (error != std::errc() || end != trimmed.data() + trimmed.size() || status == 0) {
    return Failure(std::string("no HTTP response came back"));
  }
  return status;
}

}  // namespace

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
  auto argv = curl_command("application/json", max_bytes);
  argv.insert(argv.end(), {"--max-time", "120", "--write-out", "\n%{http_code}", "--url", url});
  const auto run = co_await platform::run_captured(std::move(argv), {.search_path = true});
  if (!run) co_return Failure("could not start curl: " + run.error());
  if (!run->status.success())
    co_return Failure("could not fetch " + url + ": " + curl_failure(*run));
  const auto last_break = run->out.rfind('\n');
  if (last_break == std::string::npos)
    co_return Failure("could not fetch " + url + ": no HTTP response came back");
  auto status = read_status(std::string_view(run->out).substr(last_break + 1));
  if (!status) co_return Failure("could not fetch " + url + ": " + status.error());
  if (last_break > max_bytes) {
    co_return Failure("could not fetch " + url + ": the answer is larger than " +
                      std::to_string(max_bytes) + " bytes");
  }
  co_return WebAnswer{*status, run->out.substr(0, last_break)};
}

asio::awaitable<std::expected<int, std::string>> download_to_file(
    const std::string& url, const std::filesystem::path& target, std::uint64_t max_bytes) {
  if (!is_web_address(url)) co_return Failure("the package address is not a web address: " + url);
  auto argv = curl_command("application/octet-stream", max_bytes);
  argv.insert(argv.end(), {"--max-time", "3600", "--output", target.string(), "--write-out",
                           "%{http_code}", "--url", url});
  const auto run = co_await platform::run_captured(std::move(argv), {.search_path = true});
  if (!run) co_return Failure("could not start curl: " + run.error());
  if (!run->status.success()) {
    co_return Failure("could not download " + url + ": " + curl_failure(*run));
  }
  auto status = read_status(run->out);
  if (!status) co_return Failure("could not download " + url + ": " + status.error());
  co_return *status;
}

}  // namespace kelo::update
