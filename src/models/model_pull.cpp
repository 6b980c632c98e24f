#include "models/model_pull.hpp"

#include <asio/this_coro.hpp>
#include <memory>

#include "models/model_name.hpp"
#include "support/utf8.hpp"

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

// Relays what the runner streams, then sends the final record.
asio::awaitable<void> relay_pull(std::shared_ptr<platform::ChildProcess> child,
                                 platform::LineReader output, std::string model, Shell& shell) {
  ChildGuard guard(child);
  std::optional<std::string> error;
  {
    platform::LineReader reader = std::move(output);
    while (auto line = co_await reader.next_line()) {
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
    // Leaving this block closes our end of the pipe, so a tool still writing ends rather than
    // waiting on a reader that has stopped.
  }
  co_await child->wait();
  guard.finished();
  emit(shell, pull_event, pull_final(model, error));
}

}  // namespace

std::string runner_pull_address(std::string_view endpoint) {
  while (endpoint.ends_with('/')) endpoint.remove_suffix(1);
  while (endpoint.ends_with("/v1")) endpoint.remove_suffix(3);
  return std::string(endpoint) + "/api/pull";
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
                                  Runtime& runtime, Shell& shell, std::string runtime_id,
                                  std::string model) {
  if (!is_model_name(model)) co_return std::unexpected("That isn't a model name.");

  std::optional<std::string> endpoint;
  const OrderedJson status = co_await worker.status_record();
  if (const auto runtimes = status.find("runtimes");
      runtimes != status.end() && runtimes->is_array()) {
    for (const auto& entry : *runtimes) {
      if (!entry.is_object()) continue;
      const auto id = entry.find("id");
      if (id == entry.end() || !id->is_string() ||
          id->get_ref<const std::string&>() != runtime_id) {
        continue;
      }
      if (const auto found = entry.find("endpoint"); found != entry.end() && found->is_string()) {
        endpoint = found->get<std::string>();
      }
      break;
    }
  }
  // An endpoint that begins with "-" would reach curl as an option, not an address.
  if (!endpoint || endpoint->starts_with('-')) {
    co_return std::unexpected("That runtime isn't on this machine.");
  }

  OrderedJson body = OrderedJson::object();
  body["model"] = model;
  auto child = start_streamed_post(co_await asio::this_coro::executor, sources,
                                   runner_pull_address(*endpoint), compact(body));
  if (!child) co_return std::unexpected("Couldn't start the download: " + child.error());
  auto output = (*child)->take_stdout();
  if (!output) {
    (*child)->kill();
    co_return std::unexpected("Couldn't read the download.");
  }
  // Its error output is not read: closing our end leaves the tool nowhere to write it.
  (*child)->take_stderr();
  runtime.spawn(relay_pull(*child, std::move(*output), std::move(model), shell));
  co_return nullptr;
}

}  // namespace kelo::models
