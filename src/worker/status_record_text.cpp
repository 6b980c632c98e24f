// The status record as compact JSON text, written directly: every worker line publishes the
// whole record, so it is written without building a JSON tree first. The bytes are those of
// compact(to_json(status)).
#include "worker/compact_json_writer.hpp"
#include "worker/status_record.hpp"

namespace kelo::worker {

namespace {

using namespace json_text;
using namespace std::string_view_literals;

// Each record's writer; declared first so the list and optional writers below find them all.
void write(std::string& out, const std::string& value);
void write(std::string& out, const App& app);
void write(std::string& out, const Serving& serving);
void write(std::string& out, const Memory& memory);
void write(std::string& out, const Machine& machine);
void write(std::string& out, const ModelInfo& info);
void write(std::string& out, const AiRuntime& runtime);
void write(std::string& out, const Unusable& unusable);
void write(std::string& out, const Policy& policy);
void write(std::string& out, const Service& service);
void write(std::string& out, const Owner& owner);

template <class T>
void write(std::string& out, const std::vector<T>& items) {
  out.push_back('[');
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.push_back(',');
    write(out, items[i]);
  }
  out.push_back(']');
}

template <class T>
void write(std::string& out, const std::optional<T>& record) {
  if (record) {
    write(out, *record);
  } else {
    out.append("null"sv);
  }
}

void write(std::string& out, const std::string& value) {
  append_string(out, value);
}

void write(std::string& out, const App& app) {
  out.append(R"({"id":)"sv);
  append_string(out, app.id);
  out.append(R"(,"name":)"sv);
  append_string(out, app.name);
  out.append(R"(,"icon":)"sv);
  append_text(out, app.icon);
  out.append(R"(,"pairedAt":)"sv);
  append_text(out, app.paired_at);
  out.append(R"(,"revivev":)"sv);
  append_text(out, app.revivev);
  out.push_back('}');
}

void write(std::string& out, const Serving& serving) {
  out.append(R"({"id":)"sv);
  append_text(out, serving.id);
  out.append(R"(,"name":)"sv);
  append_text(out, serving.name);
  out.append(R"(,"environment":)"sv);
  append_text(out, serving.environment);
  out.append(R"(,"broker":)"sv);
  append_string(out, serving.broker);
  out.append(R"(,"refused":)"sv);
  append_flag(out, serving.refused);
  out.append(R"(,"live":)"sv);
  append_flag(out, serving.live);
  out.push_back('}');
}

void write(std::string& out, const Memory& memory) {
  out.append(R"({"total":)"sv);
  append_number(out, memory.total);
  out.append(R"(,"usable":)"sv);
  append_number(out, memory.usable);
  out.push_back('}');
}

void write(std::string& out, const Machine& machine) {
  out.append(R"({"hostname":)"sv);
  append_text(out, machine.hostname);
  out.append(R"(,"platform":)"sv);
  append_string(out, machine.platform);
  out.append(R"(,"arch":)"sv);
  append_string(out, machine.arch);
  out.append(R"(,"memory":)"sv);
  write(out, machine.memory);
  out.push_back('}');
}

void write(std::string& out, const ModelInfo& info) {
  out.append(R"({"name":)"sv);
  append_string(out, info.name);
  out.append(R"(,"size":)"sv);
  append_number(out, info.size);
  out.append(R"(,"parameters":)"sv);
  append_text(out, info.parameters);
  out.append(R"(,"quantization":)"sv);
  append_text(out, info.quantization);
  out.append(R"(,"context":)"sv);
  append_number(out, info.context);
  out.append(R"(,"family":)"sv);
  append_text(out, info.family);
  out.push_back('}');
}

void write(std::string& out, const AiRuntime& runtime) {
  out.append(R"({"id":)"sv);
  append_string(out, runtime.id);
  out.append(R"(,"displayName":)"sv);
  append_string(out, runtime.display_name);
  out.append(R"(,"version":)"sv);
  append_text(out, runtime.version);
  out.append(R"(,"costClass":)"sv);
  append_string(out, runtime.cost_class);
  out.append(R"(,"authenticated":)"sv);
  append_flag(out, runtime.authenticated);
  out.append(R"(,"plan":)"sv);
  append_text(out, runtime.plan);
  out.append(R"(,"models":)"sv);
  write(out, runtime.models);
  out.append(R"(,"choosesModel":)"sv);
  append_bool(out, runtime.chooses_model);
  out.append(R"(,"modelInfo":)"sv);
  write(out, runtime.model_info);
  out.append(R"(,"endpoint":)"sv);
  append_text(out, runtime.endpoint);
  out.push_back('}');
}

void write(std::string& out, const Unusable& unusable) {
  out.append(R"({"id":)"sv);
  append_string(out, unusable.id);
  out.append(R"(,"displayName":)"sv);
  append_string(out, unusable.display_name);
  out.append(R"(,"authHint":)"sv);
  append_text(out, unusable.auth_hint);
  out.push_back('}');
}

void write(std::string& out, const std::map<std::string, std::string>& names) {
  out.push_back('{');
  bool first = true;
  for (const auto& [name, value] : names) {
    if (!first) out.push_back(',');
    first = false;
    append_string(out, name);
    out.push_back(':');
    append_string(out, value);
  }
  out.push_back('}');
}

void write(std::string& out, const Policy& policy) {
  out.append(R"({"path":)"sv);
  append_string(out, policy.path);
  out.append(R"(,"roots":)"sv);
  write(out, policy.roots);
  out.append(R"(,"allowTools":)"sv);
  write(out, policy.allow_tools);
  out.append(R"(,"askTools":)"sv);
  write(out, policy.ask_tools);
  out.append(R"(,"denyTools":)"sv);
  write(out, policy.deny_tools);
  out.append(R"(,"maxConcurrency":)"sv);
  append_number(out, std::uint64_t{policy.max_concurrency});
  out.append(R"(,"defaultModels":)"sv);
  write(out, policy.default_models);
  out.append(R"(,"preferRuntime":)"sv);
  append_text(out, policy.prefer_runtime);
  out.append(R"(,"browser":)"sv);
  append_bool(out, policy.browser);
  out.append(R"(,"permissionMode":)"sv);
  append_text(out, policy.permission_mode);
  out.append(R"(,"approver":)"sv);
  append_text(out, policy.approver);
  out.push_back('}');
}

void write(std::string& out, const Service& service) {
  out.append(R"({"state":)"sv);
  append_string(out, service.state);
  out.append(R"(,"unitPath":)"sv);
  append_text(out, service.unit_path);
  out.push_back('}');
}

void write(std::string& out, const Owner& owner) {
  out.append(R"({"signedIn":)"sv);
  append_bool(out, owner.signed_in);
  out.append(R"(,"machineId":)"sv);
  append_text(out, owner.machine_id);
  out.append(R"(,"since":)"sv);
  append_text(out, owner.since);
  out.append(R"(,"operator":)"sv);
  append_bool(out, owner.operator_);
  out.push_back('}');
}

}  // namespace

std::string to_compact_json(const Status& status) {
  std::string out;
  out.reserve(2048);
  out.append(R"({"running":)"sv);
  append_bool(out, status.running);
  out.append(R"(,"paired":)"sv);
  append_bool(out, status.paired);
  out.append(R"(,"connected":)"sv);
  append_bool(out, status.connected);
  out.append(R"(,"broker":)"sv);
  append_text(out, status.broker);
  out.append(R"(,"version":)"sv);
  append_text(out, status.version);
  out.append(R"(,"app":)"sv);
  write(out, status.app);
  out.append(R"(,"apps":)"sv);
  write(out, status.apps);
  out.append(R"(,"serving":)"sv);
  write(out, status.serving);
  out.append(R"(,"machine":)"sv);
  write(out, status.machine);
  out.append(R"(,"runtimes":)"sv);
  write(out, status.runtimes);
  out.append(R"(,"unusable":)"sv);
  write(out, status.unusable);
  out.append(R"(,"policy":)"sv);
  write(out, status.policy);
  out.append(R"(,"service":)"sv);
  write(out, status.service);
  out.append(R"(,"lastLine":)"sv);
  append_text(out, status.last_line);
  out.append(R"(,"owner":)"sv);
  write(out, status.owner);
  out.append(R"(,"paused":)"sv);
  append_bool(out, status.paused);
  out.push_back('}');
  return out;
}

}  // namespace kelo::worker
