// Room on disk where a runner on this computer keeps its models, so the page can say how much is
// free before a pull and warn when a build will not fit (docs/models.md).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "models/curl_tool.hpp"
#include "support/json.hpp"
#include "worker/worker_access.hpp"

namespace kelo::models {

// What the model folder is found from: the runner's own setting (OLLAMA_MODELS), the person's
// home folder, and where the system's own files are (the system service keeps its models there).
struct ModelFolderFacts {
  std::optional<std::string> models_setting;
  std::optional<std::filesystem::path> home;
  std::filesystem::path system_root = "/";

  // The facts of this computer: the setting and home from the environment.
  static ModelFolderFacts of_this_computer(std::filesystem::path system_root);
};

// Where Ollama keeps its models: the setting when it names an absolute folder; else the home's
// ".ollama/models" when it exists; else the system service's ".ollama/models" under
// "usr/share/ollama" when that exists; else the home's, not made yet. Nothing without a setting
// or a home.
std::optional<std::filesystem::path> model_folder(const ModelFolderFacts& facts);

// The bytes this user may still write on the disk holding `folder`, asked of the nearest folder
// that exists (a runner makes its folder on its first pull). Nothing when no disk answers.
std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& folder);

// Whether a runner's endpoint is on this computer: an http(s) address on a loopback host.
bool is_on_this_computer(std::string_view endpoint);

// The `disk` of a `model_options` reply: {"folder", "free"}.
struct RunnerDisk {
  std::filesystem::path folder;
  std::uint64_t free = 0;
};
OrderedJson disk_json(const RunnerDisk& disk);

// The room of the runner `runtime_id` of the status record: its model folder and what is free
// there, when the runner is on this computer and a disk answers.
asio::awaitable<std::optional<RunnerDisk>> runner_disk(const ModelSources& sources,
                                                       worker::WorkerAccess& worker,
                                                       const std::string& runtime_id);

}  // namespace kelo::models
