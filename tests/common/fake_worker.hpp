// The fake worker laid out the way an install lays out the real one: a resource folder with
// runtime/node (the machine's Node) and runtime/worker.mjs (tests/fixtures/worker/worker.mjs),
// and a Kelo home of the test's own, named by KELO_HOME while the layout lives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "support/json.hpp"

namespace kelo::test {

class FakeWorker {
 public:
  FakeWorker();
  ~FakeWorker();

  const std::filesystem::path& resources() const { return resources_; }
  const std::filesystem::path& home() const { return home_; }

  // Replaces the scenario the fake worker follows (see worker.mjs for its shape).
  void scenario(const Json& scenario) const;

  // Every run of the fake worker so far, in order: its arguments after the script.
  std::vector<std::vector<std::string>> calls() const;
  std::vector<std::vector<std::string>> calls_of(std::string_view mode) const;

 private:
  TempFolder folder_;
  std::filesystem::path resources_;
  std::filesystem::path home_;
  std::optional<std::string> previous_home_;
};

// The machine's Node, found on PATH.
std::filesystem::path node_executable();

}  // namespace kelo::test
