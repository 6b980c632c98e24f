/*
 * Builds the JSON tree of a Status. The work starts in to_json, which fills the root object and
 * hands each child record to its own converter; those converters lean on a few helpers for
 * optional values and vectors. A missing optional is written as null instead of being left out, so
 * a record keeps the same keys whatever is known. The direct text writer promises the same bytes
 * as this tree in compact form, so a change to a key, its order or its null handling here must be
 * matched there.
 */
#include "worker/status_record.hpp"

namespace kelo::worker {

namespace {

// Null means the text is absent. A text that is present but empty stays an empty JSON string, so
// readers can tell the two apart.
OrderedJson text(const Text& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

// The test asks whether a value is present, not what it holds. An optional<bool> therefore has
// three outcomes: true, false, and null for not known. A present false or 0 is written as itself.
template <class T>
OrderedJson maybe(const std::optional<T>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

template <class T, class F>
OrderedJson list(const std::vector<T>& items, F convert) {
  // Starting from an explicit array makes an empty vector come out as [], where a default-made
  // JSON value would be null.
  auto out = OrderedJson::array();
  for (const auto& item : items) out.push_back(convert(item));
  return out;
}

OrderedJson strings(const std::vector<std::string>& items) {
  return list(items, [](const std::string& s) { return OrderedJson(s); });
}

OrderedJson app_json(const App& app) {
  OrderedJson out = OrderedJson::object();
  out["id"] = app.id;
  out["name"] = app.name;
  out["icon"] = text(app.icon);
  out["pairedAt"] = text(app.paired_at);
  out["revivev"] = text(app.revivev);
  return out;
}

OrderedJson serving_json(const Serving& serving) {
  OrderedJson out = OrderedJson::object();
  out["id"] = text(serving.id);
  out["name"] = text(serving.name);
  out["environment"] = text(serving.environment);
  out["broker"] = serving.broker;
  out["refused"] = maybe(serving.refused);
  out["live"] = maybe(serving.live);
  return out;
}

OrderedJson machine_json(const Machine& machine) {
  OrderedJson out = OrderedJson::object();
  out["hostname"] = text(machine.hostname);
  out["platform"] = machine.platform;
  out["arch"] = machine.arch;
  // Both figures travel together: memory is either an object with total and usable, or null when
  // it could not be told.
  if (machine.memory) {
    OrderedJson memory = OrderedJson::object();
    memory["total"] = machine.memory->total;
    memory["usable"] = machine.memory->usable;
    out["memory"] = std::move(memory);
  } else {
    out["memory"] = nullptr;
  }
  return out;
}

OrderedJson model_info_json(const ModelInfo& info) {
  OrderedJson out = OrderedJson::object();
  out["name"] = info.name;
  out["size"] = maybe(info.size);
  out["parameters"] = text(info.parameters);
  out["quantization"] = text(info.quantization);
  out["context"] = maybe(info.context);
  out["family"] = text(info.family);
  return out;
}

OrderedJson runtime_json(const AiRuntime& runtime) {
  OrderedJson out = OrderedJson::object();
  out["id"] = runtime.id;
  out["displayName"] = runtime.display_name;
  out["version"] = text(runtime.version);
  out["costClass"] = runtime.cost_class;
  out["authenticated"] = maybe(runtime.authenticated);
  out["plan"] = text(runtime.plan);
  out["models"] = strings(runtime.models);
  out["choosesModel"] = runtime.chooses_model;
  out["modelInfo"] = list(runtime.model_info, model_info_json);
  out["endpoint"] = text(runtime.endpoint);
  return out;
}

OrderedJson unusable_json(const Unusable& unusable) {
  OrderedJson out = OrderedJson::object();
  out["id"] = unusable.id;
  out["displayName"] = unusable.display_name;
  out["authHint"] = text(unusable.auth_hint);
  return out;
}

OrderedJson policy_json(const Policy& policy) {
  OrderedJson out = OrderedJson::object();
  out["path"] = policy.path;
  out["roots"] = strings(policy.roots);
  out["allowTools"] = strings(policy.allow_tools);
  out["askTools"] = strings(policy.ask_tools);
  out["denyTools"] = strings(policy.deny_tools);
  out["maxConcurrency"] = policy.max_concurrency;
  // Made an object up front so that an empty map is written as {} and not null. The map iterates
  // in key order, so entries for "b" and "a" are written as "a", then "b", whichever was added
  // first.
  OrderedJson models = OrderedJson::object();
  for (const auto& [runtime, model] : policy.default_models) models[runtime] = model;
  out["defaultModels"] = std::move(models);
  out["preferRuntime"] = text(policy.prefer_runtime);
  out["browser"] = policy.browser;
  out["permissionMode"] = text(policy.permission_mode);
  out["approver"] = text(policy.approver);
  return out;
}

OrderedJson service_json(const Service& service) {
  OrderedJson out = OrderedJson::object();
  out["state"] = service.state;
  out["unitPath"] = text(service.unit_path);
  return out;
}

OrderedJson owner_json(const Owner& owner) {
  OrderedJson out = OrderedJson::object();
  out["signedIn"] = owner.signed_in;
  out["machineId"] = text(owner.machine_id);
  out["since"] = text(owner.since);
  // The member carries a trailing underscore because operator is a C++ keyword; the published key
  // does not.
  out["operator"] = owner.operator_;
  return out;
}

// The converter is called only when there is a record, so converters such as policy_json take a
// plain reference and need no case for absence.
template <class T, class F>
OrderedJson optional_record(const std::optional<T>& value, F convert) {
  return value ? convert(*value) : OrderedJson(nullptr);
}

}  // namespace

// The order of these assignments is the order of the published members, so a new one belongs at
// the place where Status declares it. Both app and apps go through app_json and share one shape,
// but a missing app is null while no apps is []. The machine is not optional and is always an
// object, even if its hostname and memory are null.
OrderedJson to_json(const Status& status) {
  OrderedJson out = OrderedJson::object();
  out["running"] = status.running;
  out["paired"] = status.paired;
  out["connected"] = status.connected;
  out["broker"] = text(status.broker);
  out["version"] = text(status.version);
  out["app"] = optional_record(status.app, app_json);
  out["apps"] = list(status.apps, app_json);
  out["serving"] = list(status.serving, serving_json);
  out["machine"] = machine_json(status.machine);
  out["runtimes"] = list(status.runtimes, runtime_json);
  out["unusable"] = list(status.unusable, unusable_json);
  out["policy"] = optional_record(status.policy, policy_json);
  out["service"] = optional_record(status.service, service_json);
  out["lastLine"] = text(status.last_line);
  out["owner"] = optional_record(status.owner, owner_json);
  out["paused"] = status.paused;
  return out;
}

}  // namespace kelo::worker
