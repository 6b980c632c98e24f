#include "models/model_pull.hpp"

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/this_coro.hpp>
#include <memory>

#include "models/model_name.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

// GCC 12 with optimisation takes the release of an Asio coroutine frame by the frame's own
// operator delete for a mismatch with its operator new (a false -Wmismatched-new-delete).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace kelo::models {

namespace {

constexpr std::string_view pull_event = "kelo://pull";

OrderedJson plain_count(const Json& line, const char* key) {
  if (!line.is_object()) return nullptr;
  const auto value = line.find(key);
  // The parser keeps a number written without sign, fraction or exponent as unsigned.
  if (value == line.end() || !value->is_number_unsigned()) return nullptr;
  return value->get<std::uint64_t>();
}

// Ends the download tool if the task that owns it goes away before the download has ended.
class ChildGuard {
 public:
  explicit ChildGuard(std::shared_ptr<platform::ChildProcess> child) : child_(std::move(child)) {}
  ~ChildGuard() {
    if (!finished_) child_->kill();
  }
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;
  void finished() { finished_ = true; }

 private:
  std::shared_ptr<platform::ChildProcess> child_;
  bool finished_ = false;
};

// curl's complaint is a line or two; more is not kept.
constexpr std::size_t err_limit = 4096;

// Relays what the runner streams, then sends the final record.
asio::awaitable<void> relay_pull(std::shared_ptr<RunningPulls> pulls,
                                 std::shared_ptr<RunningPulls::Pull> pull,
                                 platform::LineReader output, platform::LineReader err,
                                 std::string runner, Shell& shell) {
  using namespace asio::experimental::awaitable_operators;
  ChildGuard guard(pull->child);
  const std::string& model = pull->model;
  std::optional<std::string> error;
  bool read_to_end = false;
  bool cancelled = false;

  // The reader is this coroutine's own: when it returns, our end of the pipe closes, so a tool
  // still writing ends rather than waiting on a reader that has stopped.
  auto relay = [&](platform::LineReader reader) -> asio::awaitable<void> {
    while (true) {
      auto line = co_await reader.next_line();
      if (!line) {
        read_to_end = true;
        break;
      }
      if (!utf8::is_valid(*line)) break;
      const auto value = parse_whole(*line);
      if (!value) continue;
      if (value->is_object()) {
        const auto text = value->find("error");
        if (text != value->end() && text->is_string()) {
          error = text->get<std::string>();
          break;
        }
      }
      emit(shell, pull_event, pull_progress(model, *value));
    }
    cancelled = pulls->remove(pull);
  };
  auto collect = [](platform::LineReader reader) -> asio::awaitable<std::string> {
    std::string all;
    while (auto bytes = co_await reader.next_bytes()) {
      if (all.size() < err_limit) all.append(bytes->substr(0, err_limit - all.size()));
    }
    co_return all;
  };

  const std::string tool_err = co_await (relay(std::move(output)) && collect(std::move(err)));
  const auto status = co_await pull->child->wait();
  guard.finished();
  if (cancelled) {
    error = std::string(cancelled_text);
  } else if (!error && read_to_end) {
    error = tool_failure(runner, status, tool_err);
  }
  emit(shell, pull_event, pull_final(model, error));
}

// The reason in curl's own words: the text of its last "curl: (N) …" line.
std::string curl_reason(std::string_view err) {
  std::string reason;
  const std::string words = utf8::decode_lenient(err);
  for (const auto line : text::lines(words)) {
    constexpr std::string_view mark = "curl: (";
    if (!line.starts_with(mark)) continue;
    const auto close = line.find(") ", mark.size());
    if (close == std::string_view::npos) continue;
    reason = std::string(text::trim(line.substr(close + 2)));
  }
  return reason;
}

}  // namespace

std::optional<std::string> tool_failure(std::string_view runner, const platform::ExitStatus& status,
                                        std::string_view tool_err) {
  if (status.success()) return std::nullopt;
  // curl's exit codes: 6 the host is unknown, 7 nothing listens there, 28 no connection in time.
  if (status.code == 6 || status.code == 7 || status.code == 28) {
    return "Couldn't reach " + std::string(runner) + ". Is it running?";
  }
  std::string reason = curl_reason(tool_err);
  if (reason.empty()) reason = status.describe();
  // 22: the runner answered with an error status and said nothing we could read.
  if (status.code == 22) return std::string(runner) + " answered with an error: " + reason;
  return "The download from " + std::string(runner) + " stopped: " + reason;
}

std::shared_ptr<RunningPulls::Pull> RunningPulls::add(
    std::string model, std::shared_ptr<platform::ChildProcess> child) {
  auto pull = std::make_shared<Pull>(Pull{std::move(model), std::move(child)});
  std::lock_guard lock(mutex_);
  pulls_.push_back(pull);
  return pull;
}

bool RunningPulls::remove(const std::shared_ptr<Pull>& pull) {
  std::lock_guard lock(mutex_);
  std::erase(pulls_, pull);
  return pull->cancelled;
}

bool RunningPulls::any() const {
  std::lock_guard lock(mutex_);
  return !pulls_.empty();
}

bool RunningPulls::cancel(std::string_view model) {
  std::lock_guard lock(mutex_);
  bool found = false;
  for (const auto& pull : pulls_) {
    if (pull->model != model) continue;
    found = true;
    if (pull->cancelled) continue;
    pull->cancelled = true;
    pull->child->kill();
  }
  return found;
}

std::string runner_address(std::string_view endpoint, std::string_view path) {
  while (endpoint.ends_with('/')) endpoint.remove_suffix(1);
  while (endpoint.ends_with("/v1")) endpoint.remove_suffix(3);
  return std::string(endpoint) + std::string(path);
}

std::string runner_pull_address(std::string_view endpoint) {
  return runner_address(endpoint, "/api/pull");
}

asio::awaitable<std::optional<Runner>> find_runner(worker::WorkerAccess& worker,
                                                   const std::string& runtime_id) {
  std::optional<Runner> runner;
  const OrderedJson status = co_await worker.status_record();
  const auto runtimes = status.find("runtimes");
  if (runtimes == status.end() || !runtimes->is_array()) co_return std::nullopt;
  for (const auto& entry : *runtimes) {
    if (!entry.is_object()) continue;
    const auto id = entry.find("id");
    if (id == entry.end() || !id->is_string() || id->get_ref<const std::string&>() != runtime_id) {
      continue;
    }
    const auto endpoint = entry.find("endpoint");
    // An endpoint that begins with "-" would reach curl as an option, not an address.
    if (endpoint == entry.end() || !endpoint->is_string() ||
        endpoint->get_ref<const std::string&>().starts_with('-')) {
      co_return std::nullopt;
    }
    runner = Runner{endpoint->get<std::string>(), runtime_id};
    if (const auto name = entry.find("displayName");
        name != entry.end() && name->is_string() && !name->get_ref<const std::string&>().empty()) {
      runner->name = name->get<std::string>();
    }
    break;
  }
  co_return runner;
}

OrderedJson pull_progress(std::string_view model, const Json& line) {
  OrderedJson record = OrderedJson::object();
  record["model"] = model;
  std::string status;
  if (line.is_object()) {
    if (const auto text = line.find("status"); text != line.end() && text->is_string()) {
      status = text->get<std::string>();
    }
  }
  record["status"] = status;
  record["total"] = plain_count(line, "total");
  record["completed"] = plain_count(line, "completed");
  record["done"] = false;
  return record;
}

OrderedJson pull_final(std::string_view model, const std::optional<std::string>& error) {
  OrderedJson record = OrderedJson::object();
  record["model"] = model;
  record["done"] = true;
  record["error"] = error ? OrderedJson(*error) : OrderedJson(nullptr);
  return record;
}

asio::awaitable<Reply> pull_model(const ModelSources& sources, worker::WorkerAccess& worker,
                                  Runtime& runtime, Shell& shell,
                                  std::shared_ptr<RunningPulls> pulls, std::string runtime_id,
                                  std::string model) {
  if (!is_model_name(model)) co_return std::unexpected("That isn't a model name.");

  const auto found = co_await find_runner(worker, runtime_id);
  if (!found) co_return std::unexpected("That runtime isn't on this machine.");
  const auto& endpoint = found->endpoint;
  std::string runner = found->name;

  OrderedJson body = OrderedJson::object();
  body["model"] = model;
  auto child = start_streamed_post(co_await asio::this_coro::executor, sources,
                                   runner_pull_address(endpoint), compact(body));
  if (!child) co_return std::unexpected("Couldn't start the download: " + child.error());
  auto output = (*child)->take_stdout();
  auto err = (*child)->take_stderr();
  if (!output || !err) {
    (*child)->kill();
    co_return std::unexpected("Couldn't read the download.");
  }
  auto pull = pulls->add(std::move(model), *child);
  runtime.spawn(relay_pull(std::move(pulls), std::move(pull), std::move(*output), std::move(*err),
                           std::move(runner), shell));
  co_return nullptr;
}

Reply cancel_pull(RunningPulls& pulls, const std::string& model) {
  if (!is_model_name(model)) return std::unexpected("That isn't a model name.");
  if (!pulls.cancel(model)) return std::unexpected("That model isn't downloading.");
  return nullptr;
}

}  // namespace kelo::models
