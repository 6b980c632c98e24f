#include "common/fake_worker.hpp"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace kelo::test {

namespace fs = std::filesystem;

fs::path node_executable() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const auto candidate = fs::path(folder) / "node";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error("node is not on PATH");
}

FakeWorker::FakeWorker() : resources_(folder_ / "resources"), home_(folder_ / "home") {
  fs::create_directories(resources_ / "runtime");
  fs::create_directories(home_);
  fs::create_symlink(node_executable(), resources_ / "runtime" / "node");
  fs::create_symlink(KELO_FAKE_WORKER, resources_ / "runtime" / "worker.mjs");
  if (const char* previous = std::getenv("KELO_HOME")) previous_home_ = previous;
  ::setenv("KELO_HOME", home_.c_str(), 1);
}

FakeWorker::~FakeWorker() {
  if (previous_home_) {
    ::setenv("KELO_HOME", previous_home_->c_str(), 1);
  } else {
    ::unsetenv("KELO_HOME");
  }
}

void FakeWorker::scenario(const Json& scenario) const {
  write_file(home_ / "fake-worker.json", scenario.dump(2));
}

std::vector<std::vector<std::string>> FakeWorker::calls() const {
  std::vector<std::vector<std::string>> calls;
  std::stringstream lines(read_file(home_ / "fake-worker.calls.jsonl"));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) calls.push_back(Json::parse(line).get<std::vector<std::string>>());
  }
  return calls;
}

std::vector<std::vector<std::string>> FakeWorker::calls_of(std::string_view mode) const {
  std::vector<std::vector<std::string>> matching;
  for (auto& call : calls()) {
    const std::string first = call.empty() ? "serve" : call.front();
    const std::string name = first == "--status" ? "status" : first == "--reset" ? "reset" : first;
    if (name == mode) matching.push_back(std::move(call));
  }
  return matching;
}

}  // namespace kelo::test
