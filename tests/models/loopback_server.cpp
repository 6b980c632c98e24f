/*
 * Runs a Node script as a local HTTP server that gets its routes from one file and logs requests
 * to another, both in a temporary folder. The constructor returns only once the server has printed
 * its port, so base_ is complete from then on. Tests read the log afterwards or poll it for a
 * record, and the destructor stops the process.
 */
#include "models/loopback_server.hpp"

#include <stdexcept>
#include <thread>

#include "common/eventually.hpp"
#include "common/fake_worker.hpp"
#include "common/run_sync.hpp"
#include "support/text.hpp"

namespace kelo::test {

std::filesystem::path hub_fixtures() {
  return KELO_HUB_FIXTURES;
}

std::filesystem::path conformance() {
  return KELO_CONFORMANCE_DIR;
}

LoopbackServer::LoopbackServer(const Json& routes) {
  write_file(folder_ / "routes.json", routes.dump());
  write_file(folder_ / "requests.jsonl", "");
  auto child = platform::ChildProcess::spawn(
      runtime_.executor(),
      {node_executable().string(), (hub_fixtures() / "server.mjs").string(),
       (folder_ / "routes.json").string(), (folder_ / "requests.jsonl").string()},
      platform::SpawnOptions{.input = platform::Input::piped});
  if (!child) throw std::runtime_error("could not start the loopback server: " + child.error());
  child_ = *child;
  // Held in a member so that the server's input pipe stays with this object after the constructor
  // ends.
  stdin_ = child_->take_stdin();
  auto output = child_->take_stdout();
  // The first line of output is the port. The lambda's captures must outlive the coroutine, which
  // works because run_sync blocks within this same statement.
  auto port = run_sync(runtime_, [&]() -> asio::awaitable<std::optional<std::string>> {
    co_return co_await output->next_line();
  }());
  if (!port || port->empty()) throw std::runtime_error("the loopback server did not start");
  base_ = "http://127.0.0.1:" + *port;
}

LoopbackServer::~LoopbackServer() {
  // Killed first, since the wait would otherwise last until the server quit by itself.
  child_->kill();
  run_sync(runtime_, [this]() -> asio::awaitable<platform::ExitStatus> {
    co_return co_await child_->wait();
  }());
}

std::vector<Json> LoopbackServer::log() const {
  std::vector<Json> records;
  const auto content = read_file(folder_ / "requests.jsonl");
  for (const auto line : text::lines(content)) {
    // A line that doesn't parse, such as one still being written, is left out; a later call reads
    // the file afresh.
    if (auto record = parse_whole(line)) records.push_back(std::move(*record));
  }
  return records;
}

bool LoopbackServer::wait_for_record(const Json& record, std::chrono::milliseconds timeout) const {
  return eventually(
      [&] {
        for (const auto& seen : log()) {
          // The whole record must be equal, so one extra or differing member is no match.
          if (seen == record) return true;
        }
        return false;
      },
      timeout, std::chrono::milliseconds(20));
}

}  // namespace kelo::test
