// The loopback HTTP server of tests/fixtures/hub/server.mjs, run with Node for one test: it
// answers as the model hub or as a runner's pull endpoint, and records every request.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "platform/process.hpp"
#include "support/json.hpp"
#include "support/runtime.hpp"

namespace kelo::test {

// Where the hub fixtures are: tests/fixtures/hub.
std::filesystem::path hub_fixtures();
// The outside conformance data copied into the repository: tests/conformance (hub/, ollama/).
std::filesystem::path conformance();

class LoopbackServer {
 public:
  // `routes` maps a request target ("/api/models/a/b?blobs=true") to a route; see server.mjs.
  explicit LoopbackServer(const Json& routes);
  ~LoopbackServer();

  // "http://127.0.0.1:<port>"
  const std::string& base() const { return base_; }

  // The requests so far, each {"method","url","body"}, and abandoned responses {"closed": url}.
  std::vector<Json> log() const;
  // Waits until the log holds a record equal to `record`; false after `timeout`.
  bool wait_for_record(const Json& record,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

 private:
  TempFolder folder_;
  Runtime runtime_{1, 1};
  std::shared_ptr<platform::ChildProcess> child_;
  std::optional<platform::Pipe> stdin_;
  std::string base_;
};

}  // namespace kelo::test
