// The status record: the one picture of this machine the program publishes, with the child
// records it is made of. Members are written in the order declared here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/json.hpp"

namespace kelo::worker {

using Text = std::optional<std::string>;

struct App {
  std::string id;
  std::string name;
  Text icon;
  Text paired_at;
  Text revivev;
};

// One served app connection. `refused` and `live` are recomputed from the worker's lines before
// every publication.
struct Serving {
  Text id;
  Text name;
  Text environment;
  std::string broker;
  std::optional<bool> refused;
  std::optional<bool> live;
};

struct Memory {
  std::uint64_t total = 0;
  std::uint64_t usable = 0;
};

struct Machine {
  Text hostname;
  std::string platform;
  std::string arch;
  std::optional<Memory> memory;
};

struct ModelInfo {
  std::string name;
  std::optional<std::uint64_t> size;
  Text parameters;
  Text quantization;
  std::optional<std::uint64_t> context;
  Text family;
};

// An AI runtime usable on this machine.
struct AiRuntime {
  std::string id;
  std::string display_name;
  Text version;
  std::string cost_class;
  std::optional<bool> authenticated;
  Text plan;
  std::vector<std::string> models;
  bool chooses_model = false;
  std::vector<ModelInfo> model_info;
  Text endpoint;
};

struct Unusable {
  std::string id;
  std::string display_name;
  Text auth_hint;
};

struct Policy {
  std::string path;
  std::vector<std::string> roots;
  std::vector<std::string> allow_tools;
  std::vector<std::string> ask_tools;
  std::vector<std::string> deny_tools;
  std::uint32_t max_concurrency = 0;
  std::map<std::string, std::string> default_models;
  Text prefer_runtime;
  bool browser = false;
  Text permission_mode;
  Text approver;
};

struct Service {
  std::string state;
  Text unit_path;
};

struct Owner {
  bool signed_in = false;
  Text machine_id;
  Text since;
  bool operator_ = false;
};

struct Status {
  bool running = false;
  bool paired = false;
  bool connected = false;
  Text broker;
  Text version;
  std::optional<App> app;
  std::vector<App> apps;
  std::vector<Serving> serving;
  Machine machine;
  std::vector<AiRuntime> runtimes;
  std::vector<Unusable> unusable;
  std::optional<Policy> policy;
  std::optional<Service> service;
  Text last_line;
  std::optional<Owner> owner;
  bool paused = false;

  // Never published. Revivevion key → whether the worker last said it was up; and the keys the
  // broker refused because it did not accept this machine's key.
  std::map<std::string, bool, std::less<>> live;
  std::set<std::string, std::less<>> refused;
};

// The record with its sixteen members in declared order (the private maps stay out).
OrderedJson to_json(const Status& status);

// The same record as compact JSON text, written directly without the tree (the bytes of
// compact(to_json(status))); what `kelo://status` carries. In status_record_text.cpp.
std::string to_compact_json(const Status& status);

}  // namespace kelo::worker
