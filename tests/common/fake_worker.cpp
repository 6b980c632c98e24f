/*
 * Lays out a temporary install whose runtime folder holds the machine's Node and the fake worker
 * script, and points KELO_HOME at a home beside it for as long as the object lives. Test and
 * worker then talk through files in that home: scenario() writes what the worker should do, and
 * calls() reads back the runs it logged. KELO_HOME belongs to the whole process, so objects whose
 * lives overlap must end in reverse order for the first value to come back.
 */
#include "common/fake_worker.hpp"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace kelo::test {

namespace fs = std::filesystem;

#ifdef _WIN32
// The Windows build of Node that scripts/deps-windows unpacked.
fs::path node_executable() {
  return KELO_WINDOWS_NODE;
}
#else
fs::path node_executable() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  // An empty PATH yields no folders and ends in the throw; an empty entry, as in "/a::/b", becomes
  // plain "node", looked up in the current directory.
  while (std::getline(folders, folder, ':')) {
    const auto candidate = fs::path(folder) / "node";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error("node is not on PATH");
}
#endif

namespace {

void set_home(const char* value) {
#ifdef _WIN32
  ::_putenv_s("KELO_HOME", value ? value : "");
#else
  value ? ::setenv("KELO_HOME", value, 1) : ::unsetenv("KELO_HOME");
#endif
}

}  // namespace

// folder_ is declared before the two paths, so it already exists when they are built from it.
FakeWorker::FakeWorker() : resources_(folder_ / "resources"), home_(folder_ / "home") {
  fs::create_directories(resources_ / "runtime");
  fs::create_directories(home_);
#ifdef _WIN32
  // Links need a privilege on Windows; a hard link of the program and a copy of the script do.
  fs::create_hard_link(node_executable(), resources_ / "runtime" / "node.exe");
  fs::copy_file(KELO_FAKE_WORKER, resources_ / "runtime" / "worker.mjs");
#else
  fs::create_symlink(node_executable(), resources_ / "runtime" / "node");
  fs::create_symlink(KELO_FAKE_WORKER, resources_ / "runtime" / "worker.mjs");
#endif
  // Copied into a string before set_home runs, since changing the variable can invalidate the
  // pointer getenv gave.
  if (const char* previous = std::getenv("KELO_HOME")) previous_home_ = previous;
  set_home(home_.string().c_str());
}

FakeWorker::~FakeWorker() {
  // Runs before the members are destroyed, so KELO_HOME stops naming the home before folder_
  // removes it.
  set_home(previous_home_ ? previous_home_->c_str() : nullptr);
}

void FakeWorker::scenario(const Json& scenario) const {
  write_file(home_ / "fake-worker.json", scenario.dump(2));
}

std::vector<std::vector<std::string>> FakeWorker::calls() const {
  std::vector<std::vector<std::string>> calls;
  // A log that doesn't exist yet reads as an empty string, so no runs gives an empty list.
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
    // A run without arguments counts as "serve", {"--status"} as "status", and any other first
    // argument stands for itself.
    const std::string first = call.empty() ? "serve" : call.front();
    const std::string name = first == "--status" ? "status" : first == "--reset" ? "reset" : first;
    if (name == mode) matching.push_back(std::move(call));
  }
  return matching;
}

}  // namespace kelo::test
