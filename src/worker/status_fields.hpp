// The members of the status record and of each record it holds, named as the page reads them and
// in the order they are written. Both writers (the JSON tree and the direct text) walk these
// lists, so a member is named in one place only. The private maps of Status are not walked: they
// are never published.
#pragma once

#include <string_view>

#include "worker/status_record.hpp"

namespace kelo::worker {

// Calls field(name, member) for each published member of the record, in order.
template <class Field>
void each_field(const App& app, Field&& field) {
  // The callback is called once per member with differing types, so it must be generic. It is used
  // as the same object throughout and never forwarded, so a writer can keep state between calls,
  // such as whether a comma is due.
  field(std::string_view("id"), app.id);
  field(std::string_view("name"), app.name);
  field(std::string_view("icon"), app.icon);
  field(std::string_view("pairedAt"), app.paired_at);
  field(std::string_view("revivev"), app.revivev);
}

// The names equal the keys read_serving looks up in the worker's answer. That reader has its own
// list, so a renaming here changes only what is published.
template <class Field>
void each_field(const Serving& serving, Field&& field) {
  field(std::string_view("id"), serving.id);
  field(std::string_view("name"), serving.name);
  field(std::string_view("environment"), serving.environment);
  field(std::string_view("broker"), serving.broker);
  field(std::string_view("refused"), serving.refused);
  field(std::string_view("live"), serving.live);
}

template <class Field>
void each_field(const Memory& memory, Field&& field) {
  field(std::string_view("total"), memory.total);
  field(std::string_view("usable"), memory.usable);
}

template <class Field>
void each_field(const Machine& machine, Field&& field) {
  field(std::string_view("hostname"), machine.hostname);
  field(std::string_view("platform"), machine.platform);
  field(std::string_view("arch"), machine.arch);
  // Handed over as it is, even when empty; the callback decides how a missing value is written. A
  // probe sets it to std::nullopt.
  field(std::string_view("memory"), machine.memory);
}

// Reached through the `modelInfo` list of a runtime rather than from the status record directly.
template <class Field>
void each_field(const ModelInfo& info, Field&& field) {
  field(std::string_view("name"), info.name);
  field(std::string_view("size"), info.size);
  field(std::string_view("parameters"), info.parameters);
  field(std::string_view("quantization"), info.quantization);
  field(std::string_view("context"), info.context);
  field(std::string_view("family"), info.family);
}

template <class Field>
void each_field(const AiRuntime& runtime, Field&& field) {
  field(std::string_view("id"), runtime.id);
  field(std::string_view("displayName"), runtime.display_name);
  field(std::string_view("version"), runtime.version);
  field(std::string_view("costClass"), runtime.cost_class);
  field(std::string_view("authenticated"), runtime.authenticated);
  field(std::string_view("plan"), runtime.plan);
  field(std::string_view("models"), runtime.models);
  field(std::string_view("choosesModel"), runtime.chooses_model);
  // The callback gets the list as a whole, not its items; to write them it has to walk the list
  // and call each_field for each ModelInfo.
  field(std::string_view("modelInfo"), runtime.model_info);
  field(std::string_view("endpoint"), runtime.endpoint);
}

template <class Field>
void each_field(const Unusable& unusable, Field&& field) {
  field(std::string_view("id"), unusable.id);
  field(std::string_view("displayName"), unusable.display_name);
  field(std::string_view("authHint"), unusable.auth_hint);
}

template <class Field>
void each_field(const Policy& policy, Field&& field) {
  field(std::string_view("path"), policy.path);
  field(std::string_view("roots"), policy.roots);
  field(std::string_view("allowTools"), policy.allow_tools);
  field(std::string_view("askTools"), policy.ask_tools);
  field(std::string_view("denyTools"), policy.deny_tools);
  // Its place here fixes only the order of writing. read_policy reads this member first, which
  // makes no difference because it looks members up by key.
  field(std::string_view("maxConcurrency"), policy.max_concurrency);
  field(std::string_view("defaultModels"), policy.default_models);
  field(std::string_view("preferRuntime"), policy.prefer_runtime);
  field(std::string_view("browser"), policy.browser);
  field(std::string_view("permissionMode"), policy.permission_mode);
  field(std::string_view("approver"), policy.approver);
}

template <class Field>
void each_field(const Service& service, Field&& field) {
  field(std::string_view("state"), service.state);
  field(std::string_view("unitPath"), service.unit_path);
}

template <class Field>
void each_field(const Owner& owner, Field&& field) {
  field(std::string_view("signedIn"), owner.signed_in);
  field(std::string_view("machineId"), owner.machine_id);
  field(std::string_view("since"), owner.since);
  // The member ends in an underscore because `operator` is a C++ keyword; the published name goes
  // without it.
  field(std::string_view("operator"), owner.operator_);
}

// The top level of the walk: a callback that calls each_field again for the records it is given
// reaches the nested ones. The order is separate from probe_keys, which fixes positions in the
// worker's array form, so either can change without the other.
template <class Field>
void each_field(const Status& status, Field&& field) {
  field(std::string_view("running"), status.running);
  field(std::string_view("paired"), status.paired);
  field(std::string_view("connected"), status.connected);
  field(std::string_view("broker"), status.broker);
  field(std::string_view("version"), status.version);
  field(std::string_view("app"), status.app);
  field(std::string_view("apps"), status.apps);
  field(std::string_view("serving"), status.serving);
  // Not part of the worker's answer: StatusBoard::probe fills it in from this program's own host
  // name and build words.
  field(std::string_view("machine"), status.machine);
  field(std::string_view("runtimes"), status.runtimes);
  field(std::string_view("unusable"), status.unusable);
  field(std::string_view("policy"), status.policy);
  field(std::string_view("service"), status.service);
  field(std::string_view("lastLine"), status.last_line);
  field(std::string_view("owner"), status.owner);
  field(std::string_view("paused"), status.paused);
}

// A record with a member list above.
template <class T>
concept WalkedRecord = requires(const T& record) {
  // Holds when a call with a callback that takes any member type compiles; the call is never run.
  // It lets a template tell records from plain values: App satisfies it, bool does not. A new
  // record type satisfies it once it has its own each_field overload.
  each_field(record, [](std::string_view, const auto&) {});
};

}  // namespace kelo::worker
