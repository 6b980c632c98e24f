/*
 * Has a local runner delete one model through a single curl request and turns the outcome into a
 * reply. It shares find_runner, runner_address and tool_failure with the pull code, so a runner is
 * looked up and a failed connection worded the same way in both. The outcome is judged in turn by
 * whether curl ran, how it exited and which HTTP status came back.
 */
#include "models/model_remove.hpp"

#include "models/model_name.hpp"
#include "models/model_pull.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::models {

namespace {

// A runner's answer to a delete is a line or two.
constexpr std::uint64_t largest_answer = 64 * 1024;

// The runner's own `error` text in an answer, when it wrote one.
std::optional<std::string> runner_error(const std::string& body) {
  const auto value = parse_whole(text::trim(body));
  if (!value || !value->is_object()) return std::nullopt;
  const auto error = value->find("error");
  if (error == value->end() || !error->is_string()) return std::nullopt;
  return error->get<std::string>();
}

}  // namespace

asio::awaitable<Reply> remove_model(const ModelSources& sources, worker::WorkerAccess& worker,
                                    std::string runtime_id, std::string model) {
  if (!is_model_name(model)) co_return std::unexpected("That isn't a model name.");
  const auto runner = co_await find_runner(worker, runtime_id);
  if (!runner) co_return std::unexpected("That runtime isn't on this machine.");

  OrderedJson body = OrderedJson::object();
  body["model"] = model;
  platform::CurlRequest request;
  request.program = sources.curl_program;
  request.url = runner_address(runner->endpoint, "/api/delete");
  // "-d" alone would make curl send a POST, so the method is named outright.
  request.options = {"-X", "DELETE", "-H", "Content-Type: application/json", "-d", compact(body)};
  request.max_time = std::chrono::seconds(30);
  request.max_bytes = largest_answer;
  const auto run = co_await platform::run_curl(std::move(request));
  if (!run) co_return std::unexpected("Couldn't remove it: " + run.error());
  if (!run->status.success()) {
    co_return std::unexpected(
        tool_failure(runner->name, run->status, run->err).value_or("Couldn't remove it."));
  }
  // A successful exit only means curl got an answer; whether the model was removed is in the HTTP
  // status.
  if (run->http_status >= 200 && run->http_status < 300) co_return nullptr;
  // The runner's own words win over the general messages below, but only as valid UTF-8, since
  // they go into the reply.
  if (const auto said = runner_error(run->body); said && utf8::is_valid(*said)) {
    co_return std::unexpected(runner->name + " couldn't remove it: " + *said);
  }
  if (run->http_status == 404) {
    co_return std::unexpected(runner->name + " doesn't have " + model + ".");
  }
  co_return std::unexpected(runner->name + " answered with an error (HTTP " +
                            std::to_string(run->http_status) + ").");
}

}  // namespace kelo::models
