/*
 * Finds the worker's status answer among its output lines, checks it member by member and moves it
 * into the status record. A line goes through parse_whole, then read_probe, which gathers one
 * pointer per top-level member and hands each to a reader picked by the type it fills. The readers
 * share one convention: a null pointer means "not given", and false means the value can't be
 * accepted. They are chained with &&, so the first refusal ends the reading and a caller gets a
 * complete Probe or nothing. Only merge_probe touches the record, after all checks have passed.
 */
#include "worker/probe_answer.hpp"

#include <cstdint>
#include <limits>

#include "support/text.hpp"

namespace kelo::worker {

namespace {

// A member of an object; nothing when absent or null (both count as not given).
const Json* member(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  // The pointer refers into `object`, so it is good only while that JSON value lives and stays
  // unchanged.
  return &*found;
}

// Plain text is required: a missing or null member fails, while an empty string passes.
bool read(const Json* value, std::string& out) {
  if (value == nullptr || !value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

// Optional text: not given clears `out` and succeeds, but a wrong type such as 5 still fails, so
// bad data is not mistaken for absent data.
bool read(const Json* value, Text& out) {
  if (value == nullptr) {
    out.reset();
    return true;
  }
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

// A required flag; 0, 1 and "true" are refused because they are not JSON booleans.
bool read(const Json* value, bool& out) {
  if (value == nullptr || !value->is_boolean()) return false;
  out = value->get<bool>();
  return true;
}

// A flag that reads as false when it is not given.
bool read_flag_or_false(const Json* value, bool& out) {
  // Handled before read(), which would refuse the null pointer.
  if (value == nullptr) {
    out = false;
    return true;
  }
  return read(value, out);
}

// Keeps three outcomes apart: true, false and not given.
bool read(const Json* value, std::optional<bool>& out) {
  if (value == nullptr) {
    out.reset();
    return true;
  }
  if (!value->is_boolean()) return false;
  out = value->get<bool>();
  return true;
}

// Accepts whole numbers from 0 to `max`. The second branch takes a non-negative number that is
// stored as signed; -1 and 3.0 are refused. `out` is written before the limit is tested, so after
// false it may hold the oversized number and must not be used.
bool read_unsigned(const Json& value, std::uint64_t max, std::uint64_t& out) {
  if (value.is_number_unsigned()) {
    out = value.get<std::uint64_t>();
  } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    out = static_cast<std::uint64_t>(value.get<std::int64_t>());
  } else {
    return false;
  }
  return out <= max;
}

bool read(const Json* value, std::optional<std::uint64_t>& out) {
  if (value == nullptr) {
    out.reset();
    return true;
  }
  // Read into a local first, so that a refused number leaves `out` as it was.
  std::uint64_t number = 0;
  if (!read_unsigned(*value, std::numeric_limits<std::uint64_t>::max(), number)) return false;
  out = number;
  return true;
}

// A required list of strings. It fails at the first item of another type and keeps what came
// before: ["a", 1] returns false with "a" still in `out`.
bool read(const Json* value, std::vector<std::string>& out) {
  out.clear();
  if (value == nullptr || !value->is_array()) return false;
  for (const auto& item : *value) {
    if (!item.is_string()) return false;
    out.push_back(item.get<std::string>());
  }
  return true;
}

// A list that reads as empty when it is not given.
template <class T, class F>
bool read_list(const Json* value, std::vector<T>& out, bool required, F read_item) {
  out.clear();
  // `required` matters only for a list that is not given; an empty array passes either way.
  if (value == nullptr) return !required;
  if (!value->is_array()) return false;
  out.reserve(value->size());
  for (const auto& item : *value) {
    // A new record for each item, so nothing carries over from the one before. One refused item
    // fails the whole list.
    T record;
    if (!read_item(item, record)) return false;
    out.push_back(std::move(record));
  }
  return true;
}

bool read_app(const Json& value, App& app) {
  return value.is_object() && read(member(value, "id"), app.id) &&
         read(member(value, "name"), app.name) && read(member(value, "icon"), app.icon) &&
         read(member(value, "pairedAt"), app.paired_at) &&
         read(member(value, "revivev"), app.revivev);
}

bool read_serving(const Json& value, Serving& serving) {
  return value.is_object() && read(member(value, "id"), serving.id) &&
         read(member(value, "name"), serving.name) &&
         read(member(value, "environment"), serving.environment) &&
         read(member(value, "broker"), serving.broker) &&
         read(member(value, "refused"), serving.refused) &&
         read(member(value, "live"), serving.live);
}

bool read_model_info(const Json& value, ModelInfo& info) {
  return value.is_object() && read(member(value, "name"), info.name) &&
         read(member(value, "size"), info.size) &&
         read(member(value, "parameters"), info.parameters) &&
         read(member(value, "quantization"), info.quantization) &&
         read(member(value, "context"), info.context) && read(member(value, "family"), info.family);
}

bool read_runtime(const Json& value, AiRuntime& runtime) {
  if (!value.is_object()) return false;
  const Json* models = member(value, "models");
  // The reader for `models` refuses a null pointer, so a member that is not given is handled here:
  // the comma expression clears the list and yields true, which lets the chain go on.
  return read(member(value, "id"), runtime.id) &&
         read(member(value, "displayName"), runtime.display_name) &&
         read(member(value, "version"), runtime.version) &&
         read(member(value, "costClass"), runtime.cost_class) &&
         read(member(value, "authenticated"), runtime.authenticated) &&
         read(member(value, "plan"), runtime.plan) &&
         (models == nullptr ? (runtime.models.clear(), true) : read(models, runtime.models)) &&
         read_flag_or_false(member(value, "choosesModel"), runtime.chooses_model) &&
         read_list(member(value, "modelInfo"), runtime.model_info, false, read_model_info) &&
         read(member(value, "endpoint"), runtime.endpoint);
}

bool read_unusable(const Json& value, Unusable& unusable) {
  return value.is_object() && read(member(value, "id"), unusable.id) &&
         read(member(value, "displayName"), unusable.display_name) &&
         read(member(value, "authHint"), unusable.auth_hint);
}

bool read_default_models(const Json* value, std::map<std::string, std::string>& out) {
  out.clear();
  if (value == nullptr) return true;
  if (!value->is_object()) return false;
  for (const auto& [runtime, model] : value->items()) {
    // A null value is refused here, unlike a null member elsewhere, because these entries do not
    // go through member(): {"x": null} fails the whole map.
    if (!model.is_string()) return false;
    out[runtime] = model.get<std::string>();
  }
  return true;
}

bool read_policy(const Json& value, Policy& policy) {
  if (!value.is_object()) return false;
  std::uint64_t max_concurrency = 0;
  const Json* concurrency = member(value, "maxConcurrency");
  // The limit is checked at 64 bits, before the cast below. Without it 4294967296 would be cut
  // down to 0; with it the policy is refused. Zero itself is accepted.
  if (concurrency == nullptr ||
      !read_unsigned(*concurrency, std::numeric_limits<std::uint32_t>::max(), max_concurrency)) {
    return false;
  }
  policy.max_concurrency = static_cast<std::uint32_t>(max_concurrency);
  return read(member(value, "path"), policy.path) && read(member(value, "roots"), policy.roots) &&
         read(member(value, "allowTools"), policy.allow_tools) &&
         read(member(value, "askTools"), policy.ask_tools) &&
         read(member(value, "denyTools"), policy.deny_tools) &&
         read_default_models(member(value, "defaultModels"), policy.default_models) &&
         read(member(value, "preferRuntime"), policy.prefer_runtime) &&
         read_flag_or_false(member(value, "browser"), policy.browser) &&
         read(member(value, "permissionMode"), policy.permission_mode) &&
         read(member(value, "approver"), policy.approver);
}

bool read_service(const Json& value, Service& service) {
  return value.is_object() && read(member(value, "state"), service.state) &&
         read(member(value, "unitPath"), service.unit_path);
}

bool read_owner(const Json& value, Owner& owner) {
  return value.is_object() && read(member(value, "signedIn"), owner.signed_in) &&
         read(member(value, "machineId"), owner.machine_id) &&
         read(member(value, "since"), owner.since) &&
         read_flag_or_false(member(value, "operator"), owner.operator_);
}

// Absent and malformed are kept apart: null leaves `out` empty and succeeds, while a record that
// is present but refused fails the whole answer.
template <class T, class F>
bool read_optional_record(const Json* value, std::optional<T>& out, F read_record) {
  out.reset();
  if (value == nullptr) return true;
  T record;
  if (!read_record(*value, record)) return false;
  out = std::move(record);
  return true;
}

// The order is part of the format: it gives the positions in the array form, and read_probe picks
// members by these indexes. A key that is moved or inserted here needs the same change there.
constexpr const char* probe_keys[] = {"version", "paired",  "broker",   "app",
                                      "apps",    "serving", "runtimes", "unusable",
                                      "policy",  "service", "owner"};

}  // namespace

std::optional<Probe> read_probe(const Json& value) {
  // The array form names its members by position.
  const Json* members[std::size(probe_keys)] = {};
  if (value.is_object()) {
    for (std::size_t i = 0; i < std::size(probe_keys); ++i)
      members[i] = member(value, probe_keys[i]);
  } else if (value.is_array() && value.size() == std::size(probe_keys)) {
    for (std::size_t i = 0; i < std::size(probe_keys); ++i) {
      // A null in the array counts as not given, just as member() treats it in the object form.
      members[i] = value[i].is_null() ? nullptr : &value[i];
    }
  } else {
    return std::nullopt;
  }
  Probe probe;
  // Policy and service are tested for null before they are dereferenced, because their readers
  // take a reference and both are required. The runtimes and unusable lists must be present too,
  // though they may be empty.
  const bool ok = read(members[0], probe.version) && read(members[1], probe.paired) &&
                  read(members[2], probe.broker) &&
                  read_optional_record(members[3], probe.app, read_app) &&
                  read_list(members[4], probe.apps, false, read_app) &&
                  read_list(members[5], probe.serving, false, read_serving) &&
                  read_list(members[6], probe.runtimes, true, read_runtime) &&
                  read_list(members[7], probe.unusable, true, read_unusable) &&
                  members[8] != nullptr && read_policy(*members[8], probe.policy) &&
                  members[9] != nullptr && read_service(*members[9], probe.service) &&
                  read_optional_record(members[10], probe.owner, read_owner);
  if (!ok) return std::nullopt;
  return probe;
}

std::optional<Probe> find_probe_answer(std::string_view output) {
  for (const auto line : text::lines(output)) {
    const auto trimmed = text::trim(line);
    // Only a JSON object or array can be an answer; skip log lines without parsing them.
    if (trimmed.empty() || (trimmed.front() != '{' && trimmed.front() != '[')) continue;
    // A line that is valid JSON but no Probe, such as {"level":"info"}, does not end the search.
    // Each line is parsed alone, so an answer spread over several lines is not found.
    if (auto value = parse_whole(trimmed)) {
      if (auto probe = read_probe(*value)) return probe;
    }
  }
  return std::nullopt;
}

// Replaces rather than combines: an empty list in the answer empties the one in the record.
// Running, connected, machine, last line and paused are left as they were.
void merge_probe(Status& status, Probe answer) {
  status.paired = answer.paired;
  status.version = std::move(answer.version);
  status.app = std::move(answer.app);
  status.apps = std::move(answer.apps);
  status.serving = std::move(answer.serving);
  status.runtimes = std::move(answer.runtimes);
  status.unusable = std::move(answer.unusable);
  status.policy = std::move(answer.policy);
  status.service = std::move(answer.service);
  status.owner = std::move(answer.owner);
  if (!status.broker) status.broker = std::move(answer.broker);
}

std::string no_answer_message(std::string_view exit_status, std::string_view stderr_text) {
  std::string message = "probe: no status came back (" + std::string(exit_status) + ") \u2014 ";
  const auto lines = text::lines(stderr_text);
  if (stderr_text.empty()) {
    message += "nothing on stderr";
  } else if (!lines.empty()) {
    message += lines.back();
  }
  return message;
}

}  // namespace kelo::worker
