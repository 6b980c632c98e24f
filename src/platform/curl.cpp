// The curl requests themselves, the same on every system; curl_<system>.cpp names the program.
#include "platform/curl.hpp"

#include <algorithm>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/this_coro.hpp>
#include <charconv>

#include "platform/synced_file.hpp"

// GCC 12 with optimisation takes the release of an Asio coroutine frame by the frame's own
// operator delete for a mismatch with its operator new (a false -Wmismatched-new-delete).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace kelo::platform {

namespace {

// curl writes the status of the last response on standard error after its own words, on a line
// of its own that starts with this.
constexpr std::string_view status_marker = "kelo-curl-http-status ";

// What is kept of curl's standard error: its complaints are a line or two.
constexpr std::size_t err_limit = 64 * 1024;

// Takes the status line out of `err` and answers the status (0 when there is none).
int take_status(std::string& err) {
  const auto at = err.rfind(status_marker);
  if (at == std::string::npos) return 0;
  auto end = err.find('\n', at);
  if (end == std::string::npos) end = err.size();
  int status = 0;
  const char* first = err.data() + at + status_marker.size();
  const char* last = err.data() + end;
  // curl for Windows ends its lines with CR LF.
  if (last > first && last[-1] == '\r') --last;
  const auto [stop, error] = std::from_chars(first, last, status);
  if (error != std::errc() || stop != last) status = 0;
  auto start = at > 0 && err[at - 1] == '\n' ? at - 1 : at;
  if (start < at && start > 0 && err[start - 1] == '\r') --start;
  err.erase(start, std::min(end + 1, err.size()) - start);
  return status;
}

asio::awaitable<std::string> read_err(LineReader reader) {
  std::string all;
  while (auto bytes = co_await reader.next_bytes()) {
    if (all.size() < err_limit) all.append(bytes->substr(0, err_limit - all.size()));
  }
  co_return all;
}

}  // namespace

std::vector<std::string> curl_common_options() {
  return {"-q",      "--globoff",   "--silent",          "--show-error",
          "--proto", "=http,https", "--connect-timeout", "30"};
}

std::expected<std::shared_ptr<ChildProcess>, std::string> start_curl(
    asio::any_io_executor executor, std::string program, std::vector<std::string> options,
    std::string url) {
  std::vector<std::string> argv{std::move(program)};
  for (auto& option : curl_common_options()) argv.push_back(std::move(option));
  for (auto& option : options) argv.push_back(std::move(option));
  // "--url" keeps an address that begins with "-" from reading as an option.
  argv.push_back("--url");
  argv.push_back(std::move(url));
  return ChildProcess::spawn(std::move(executor), argv,
                             SpawnOptions{.input = Input::null, .search_path = true});
}

asio::awaitable<std::expected<CurlRun, std::string>> run_curl(CurlRequest request) {
  using namespace asio::experimental::awaitable_operators;
  std::vector<std::string> options;
  if (request.follow_redirects) {
    options.insert(options.end(), {"--location", "--max-redirs", "10", "--proto-redir",
                                   request.redirect_protocols});
  }
  if (request.max_time) {
    options.insert(options.end(), {"--max-time", std::to_string(request.max_time->count())});
  }
  // Refused at once when the server announces a larger body; a body without a length is
  // counted as it comes.
  options.insert(options.end(), {"--max-filesize", std::to_string(request.max_bytes), "--write-out",
                                 "%{stderr}\n" + std::string(status_marker) + "%{http_code}\n"});
  for (auto& option : request.options) options.push_back(std::move(option));

  std::optional<PrivateOutput> file;
  if (request.into_file) {
    auto opened = PrivateOutput::create(*request.into_file);
    if (!opened) co_return std::unexpected(opened.error());
    file.emplace(std::move(*opened));
  }

  auto child = start_curl(co_await asio::this_coro::executor, std::move(request.program),
                          std::move(options), std::move(request.url));
  if (!child) co_return std::unexpected(child.error());
  auto out = (*child)->take_stdout();
  auto err = (*child)->take_stderr();

  CurlRun run;
  std::optional<std::string> write_error;
  auto read_body = [&]() -> asio::awaitable<void> {
    while (auto bytes = co_await out->next_bytes()) {
      if (run.body_size + bytes->size() > request.max_bytes) {
        run.too_large = true;
        (*child)->kill();
        co_return;
      }
      run.body_size += bytes->size();
      if (!file) {
        run.body += *bytes;
      } else if (!write_error) {
        if (auto written = file->write(*bytes); !written) {
          write_error = written.error();
          (*child)->kill();
        }
      }
    }
  };
  run.err = co_await (read_body() && read_err(std::move(*err)));
  run.http_status = take_status(run.err);
  run.status = co_await (*child)->wait();
  if (write_error) co_return std::unexpected(*write_error);
  co_return run;
}

}  // namespace kelo::platform
