/*
 * Builds the curl calls for the hub's answers and for streamed posts. A hub read is awaited whole,
 * with a time limit and a size cap; a streamed post hands back the running process instead, for
 * the caller to read.
 */
#include "models/curl_tool.hpp"

#include "kelo/settings.hpp"

namespace kelo::models {

ModelSources ModelSources::defaults() {
  // The values follow the order of the fields in `ModelSources`.
  return ModelSources{std::string(settings::hub_base_address), "curl", "/", std::nullopt};
}

std::string literal_path(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '[':
        out += "%5B";
        break;
      case ']':
        out += "%5D";
        break;
      case '{':
        out += "%7B";
        break;
      case '}':
        out += "%7D";
        break;
      default:
        // Everything else passes unchanged, including "/" and "%", so "a/b[1]" becomes
        // "a/b%5B1%5D".
        out += c;
    }
  }
  return out;
}

asio::awaitable<std::expected<platform::CurlRun, std::string>> hub_read(const ModelSources& sources,
                                                                        std::string url,
                                                                        std::string_view timeout) {
  platform::CurlRequest request;
  request.program = sources.curl_program;
  request.url = std::move(url);
  request.options = {"--max-time", std::string(timeout), "--fail"};
  request.max_bytes = largest_hub_answer;
  auto run = co_await platform::run_curl(std::move(request));
  // `run` may hold a start failure, so it is tested before its members are read. Only `err` is
  // replaced; the caller still judges the status.
  if (run && run->too_large) {
    run->err = "the answer is larger than " + std::to_string(largest_hub_answer) + " bytes";
  }
  co_return run;
}

std::expected<std::shared_ptr<platform::ChildProcess>, std::string> start_streamed_post(
    asio::any_io_executor executor, const ModelSources& sources, const std::string& url,
    const std::string& body) {
  return platform::start_curl(std::move(executor), sources.curl_program,
                              {"-N", "--fail-with-body", "-X", "POST", "-d", body}, url);
}

}  // namespace kelo::models
