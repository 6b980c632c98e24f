// The model commands registered on a table of their own, reading from a loopback server, with a
// recording shell and a worker whose status record the test sets.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "common/recording_shell.hpp"
#include "common/run_sync.hpp"
#include "models/model_commands.hpp"
#include "worker/worker_access.hpp"

namespace kelo::test {

// Answers the status record it was given; the models ask the worker nothing else.
class StatusOnlyWorker : public worker::WorkerAccess {
 public:
  void set_record(OrderedJson record) {
    std::lock_guard lock(mutex_);
    record_ = std::move(record);
  }
  asio::awaitable<std::expected<void, std::string>> start(std::optional<std::string>,
                                                          std::optional<std::string>) override {
    co_return std::unexpected("not used by these tests");
  }
  asio::awaitable<void> probe() override { co_return; }
  asio::awaitable<OrderedJson> status_record() override {
    std::lock_guard lock(mutex_);
    co_return record_;
  }
  asio::awaitable<void> describe(std::string, std::optional<std::string>,
                                 std::optional<std::string>) override {
    co_return;
  }

 private:
  std::mutex mutex_;
  OrderedJson record_ = OrderedJson::object();
};

struct ModelsHarness {
  // `system_root` is where this computer's memory is read from; by default nowhere, so the
  // replies carry no memory unless a test lays one out.
  // `model_folder` is where the local runner keeps its models; by default nowhere to be found.
  explicit ModelsHarness(std::string hub_base, std::string curl = "curl",
                         std::filesystem::path system_root = "/nonexistent-system-root",
                         std::filesystem::path model_folder = "/nonexistent-model-folder") {
    models::add_model_commands(
        table, runtime, shell, worker,
        models::ModelSources{std::move(hub_base), std::move(curl), std::move(system_root),
                             std::move(model_folder)});
  }
  Reply call(std::string_view name, Json args) { return test::call(table, name, std::move(args)); }

  RecordingShell shell;
  StatusOnlyWorker worker;
  Runtime runtime;
  CommandTable table{runtime};
};

}  // namespace kelo::test
