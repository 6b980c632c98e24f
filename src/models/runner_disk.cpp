/*
 * Works out where a local runner keeps its models and how much room is left there. runner_disk
 * looks up the runner, goes on only if its endpoint is on this computer, takes the folder from the
 * sources or from model_folder, and measures it with free_bytes_at. A step without an answer ends
 * in nothing rather than an error.
 */
#include "models/runner_disk.hpp"

#include "models/model_pull.hpp"
#include "platform/paths.hpp"
#include "support/path_text.hpp"
#include "support/url.hpp"

namespace kelo::models {

namespace fs = std::filesystem;

namespace {

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

ModelFolderFacts ModelFolderFacts::of_this_computer(fs::path system_root) {
  ModelFolderFacts facts;
  facts.models_setting = platform::environment_text("OLLAMA_MODELS");
  auto home = platform::environment_text("HOME");
  // An empty HOME counts as unset.
  if (!home || home->empty()) home = platform::environment_text("USERPROFILE");
  if (home && !home->empty()) facts.home = path_from_utf8(*home);
  facts.system_root = std::move(system_root);
  return facts;
}

// An absolute setting wins even if its folder doesn't exist yet. Next comes the personal folder if
// it exists, then the service's; with neither on disk the personal path is still returned, or
// nothing without an absolute home.
std::optional<fs::path> model_folder(const ModelFolderFacts& facts) {
  if (facts.models_setting && !facts.models_setting->empty()) {
    const fs::path set = path_from_utf8(*facts.models_setting);
    if (set.is_absolute()) return set;
  }
  std::optional<fs::path> personal;
  if (facts.home && facts.home->is_absolute()) personal = *facts.home / ".ollama" / "models";
  if (personal && is_folder(*personal)) return personal;
  const auto service = facts.system_root / "usr" / "share" / "ollama" / ".ollama" / "models";
  if (is_folder(service)) return service;
  return personal;
}

std::optional<std::uint64_t> free_bytes_at(const fs::path& folder) {
  // Climbs to the nearest folder that exists: if "/home/a/.ollama/models" and its parent are
  // missing, "/home/a" is measured.
  for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
    std::error_code error;
    if (fs::exists(at, error)) {
      const auto space = fs::space(at, error);
      if (error || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
      return static_cast<std::uint64_t>(space.available);
    }
    // The root is its own parent, so without this the loop would never end.
    if (at == at.parent_path()) break;
  }
  return std::nullopt;
}

bool is_on_this_computer(std::string_view endpoint) {
  const auto url = url::parse(endpoint);
  if (!url || (url->scheme != "http" && url->scheme != "https") || !url->host) return false;
  const auto& host = *url->host;
  // A written IPv4 address is digits and dots only; "127.example" is a name, not loopback.
  const bool loopback_v4 =
      host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string::npos;
  // The IPv6 loopback is compared with its brackets, as it is written in a URL.
  return host == "localhost" || host == "[::1]" || loopback_v4;
}

OrderedJson disk_json(const RunnerDisk& disk) {
  OrderedJson out = OrderedJson::object();
  out["folder"] = utf8_of(disk.folder);
  out["free"] = disk.free;
  return out;
}

asio::awaitable<std::optional<RunnerDisk>> runner_disk(const ModelSources& sources,
                                                       worker::WorkerAccess& worker,
                                                       const std::string& runtime_id) {
  const auto runner = co_await find_runner(worker, runtime_id);
  // For a runner on another machine, this computer's free space would say nothing.
  if (!runner || !is_on_this_computer(runner->endpoint)) co_return std::nullopt;
  const auto folder = sources.model_folder
                          ? sources.model_folder
                          : model_folder(ModelFolderFacts::of_this_computer(sources.system_root));
  if (!folder) co_return std::nullopt;
  const auto free = free_bytes_at(*folder);
  if (!free) co_return std::nullopt;
  co_return RunnerDisk{*folder, *free};
}

}  // namespace kelo::models
