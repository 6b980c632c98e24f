#include "models/curl_tool.hpp"

#include "kelo/settings.hpp"

namespace kelo::models {

ModelSources ModelSources::defaults() {
  return ModelSources{std::string(settings::hub_base_address), "curl"};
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
        out += c;
    }
  }
  return out;
}

asio::awaitable<std::expected<platform::Captured, std::string>> hub_read(
    const ModelSources& sources, std::string url, std::string_view timeout) {
  // Built apart from the co_await: GCC 12 cannot keep a braced list across a suspension.
  std::vector<std::string> argv;
  argv.reserve(6);
  argv.push_back(sources.curl_program);
  argv.push_back("-sS");
  argv.push_back("--max-time");
  argv.push_back(std::string(timeout));
  argv.push_back("--fail");
  argv.push_back(std::move(url));
  co_return co_await platform::run_captured(
      std::move(argv), platform::SpawnOptions{.input = platform::Input::null, .search_path = true});
}

std::expected<std::shared_ptr<platform::ChildProcess>, std::string> start_streamed_post(
    asio::any_io_executor executor, const ModelSources& sources, const std::string& url,
    const std::string& body) {
  return platform::ChildProcess::spawn(
      std::move(executor), {sources.curl_program, "-sSN", "-X", "POST", url, "-d", body},
      platform::SpawnOptions{.input = platform::Input::null, .search_path = true});
}

}  // namespace kelo::models
