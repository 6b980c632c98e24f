#include "policy/policy_change.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "policy/name_rules.hpp"
#include "support/command_args.hpp"
#include "support/try.hpp"

namespace kelo::policy {

namespace {

// ---- Reading a change record, with the decoder's reasons.

std::string missing_field(std::string_view name) {
  return "missing field `" + std::string(name) + "`";
}

std::string unknown_variant(std::string_view given, std::string_view expected) {
  return "unknown variant `" + std::string(given) + "`, expected one of " + std::string(expected);
}

class Members {
 public:
  explicit Members(const Json& record) : record_(record) {}

  std::expected<const Json*, std::string> find(std::string_view name) const {
    const auto found = record_.find(name);
    if (found == record_.end()) return std::unexpected(missing_field(name));
    return &*found;
  }

  std::expected<std::string, std::string> text(std::string_view name) const {
    KELO_TRY(const Json* value, find(name));
    if (!value->is_string()) return std::unexpected(invalid_type(*value, "a string"));
    return value->get<std::string>();
  }

  std::expected<bool, std::string> flag(std::string_view name) const {
    KELO_TRY(const Json* value, find(name));
    if (!value->is_boolean()) return std::unexpected(invalid_type(*value, "a boolean"));
    return value->get<bool>();
  }

  std::expected<std::uint32_t, std::string> count(std::string_view name) const {
    KELO_TRY(const Json* value, find(name));
    const Json& number = *value;
    if (!number.is_number_integer()) return std::unexpected(invalid_type(number, "u32"));
    const bool fits =
        number.is_number_unsigned()
            ? number.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()
            : number.get<std::int64_t>() >= 0 &&
                  number.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max();
    if (!fits)
      return std::unexpected("invalid value: integer `" + number.dump() + "`, expected u32");
    return static_cast<std::uint32_t>(number.get<std::uint64_t>());
  }

  std::expected<std::vector<std::string>, std::string> texts(std::string_view name) const {
    KELO_TRY(const Json* value, find(name));
    if (!value->is_array()) return std::unexpected(invalid_type(*value, "a sequence"));
    std::vector<std::string> texts;
    for (const auto& entry : *value) {
      if (!entry.is_string()) return std::unexpected(invalid_type(entry, "a string"));
      texts.push_back(entry.get<std::string>());
    }
    return texts;
  }

 private:
  const Json& record_;
};

std::expected<ToolList, std::string> tool_list(const Members& members) {
  KELO_TRY(const Json* value, members.find("to"));
  if (!value->is_string()) return std::unexpected(invalid_type(*value, "variant identifier"));
  const auto& to = value->get_ref<const std::string&>();
  if (to == "allow") return ToolList::allow;
  if (to == "ask") return ToolList::ask;
  if (to == "deny") return ToolList::deny;
  return std::unexpected(unknown_variant(to, "`allow`, `ask`, `deny`"));
}

// ---- Editing the rules.

constexpr std::string_view no_permission = "No permission was named.";
constexpr std::string_view bad_permission = "That is not a permission this machine can hold.";
constexpr std::string_view bad_folder = "That isn't a folder on this machine.";
constexpr std::string_view bad_runtime = "That isn't a runtime on this machine.";
constexpr std::string_view bad_model = "That isn't a model name.";
constexpr std::string_view bad_ai = "That isn't an AI on this machine.";

constexpr std::size_t most_tools = 64;
constexpr std::array<std::string_view, 3> tool_keys = {"allowTools", "askTools", "denyTools"};

// Questions from "ask" tools go to the person at this machine, unless they already go to the
// phone ("remote").
void route_to_desktop(Json& rules) {
  const auto mode = rules.find("permissionMode");
  if (mode == rules.end() || *mode != "ask") rules["permissionMode"] = "ask";
  const auto approver = rules.find("approver");
  if (approver == rules.end() || *approver != "remote") rules["approver"] = "desktop";
}

Json string_entries(const Json& rules, std::string_view key) {
  Json kept = Json::array();
  const auto list = rules.find(key);
  if (list == rules.end() || !list->is_array()) return kept;
  for (const auto& entry : *list) {
    if (entry.is_string()) kept.push_back(entry);
  }
  return kept;
}

std::expected<void, std::string> apply(Json& rules, const ToolsChange& change) {
  if (change.tools.empty()) return std::unexpected(std::string(no_permission));
  if (change.tools.size() > most_tools || !std::ranges::all_of(change.tools, is_tool_name)) {
    return std::unexpected(std::string(bad_permission));
  }
  for (const auto key : tool_keys) {
    Json kept = Json::array();
    for (auto& entry : string_entries(rules, key)) {
      if (std::ranges::find(change.tools, entry.get_ref<const std::string&>()) ==
          change.tools.end()) {
        kept.push_back(std::move(entry));
      }
    }
    rules[key] = std::move(kept);
  }
  auto& target = rules[tool_keys[static_cast<std::size_t>(change.to)]];
  for (const auto& tool : change.tools) target.push_back(tool);
  if (!rules["askTools"].empty()) route_to_desktop(rules);
  return {};
}

std::expected<void, std::string> apply(Json& rules, const ConcurrencyChange& change) {
  rules["maxConcurrency"] = std::clamp<std::uint32_t>(change.value, 1, 64);
  return {};
}

std::expected<void, std::string> apply(Json& rules, const RootChange& change) {
  if (!is_root_folder(change.path)) return std::unexpected(std::string(bad_folder));
  rules["roots"] = Json::array({change.path});
  rules["defaultCwd"] = change.path;
  return {};
}

std::expected<void, std::string> apply(Json& rules, const DefaultModelChange& change) {
  if (!is_runtime_name(change.runtime)) return std::unexpected(std::string(bad_runtime));
  auto models = rules.find("defaultModels");
  if (change.model.empty()) {
    if (models != rules.end() && models->is_object()) models->erase(change.runtime);
    return {};
  }
  if (!is_model_name(change.model)) return std::unexpected(std::string(bad_model));
  if (models == rules.end() || !models->is_object()) rules["defaultModels"] = Json::object();
  rules["defaultModels"][change.runtime] = change.model;
  return {};
}

std::expected<void, std::string> apply(Json& rules, const PreferRuntimeChange& change) {
  if (change.runtime.empty()) {
    rules.erase("preferRuntime");
    return {};
  }
  if (!is_runtime_name(change.runtime)) return std::unexpected(std::string(bad_ai));
  rules["preferRuntime"] = change.runtime;
  return {};
}

std::expected<void, std::string> apply(Json& rules, const BrowserChange& change) {
  rules["browser"] = change.on;
  if (change.on) route_to_desktop(rules);
  return {};
}

}  // namespace

std::expected<Change, std::string> decode_change(const Json& record) {
  if (!record.is_object()) return std::unexpected(invalid_type(record, "a change record"));
  const Members members(record);
  KELO_TRY(const Json* kind_value, members.find("kind"));
  if (!kind_value->is_string()) {
    return std::unexpected(invalid_type(*kind_value, "variant identifier"));
  }
  const auto& kind = kind_value->get_ref<const std::string&>();

  if (kind == "tools") {
    KELO_TRY(auto tools, members.texts("tools"));
    KELO_TRY(const auto to, tool_list(members));
    return ToolsChange{std::move(tools), to};
  }
  if (kind == "concurrency") {
    KELO_TRY(const auto value, members.count("value"));
    return ConcurrencyChange{value};
  }
  if (kind == "root") {
    KELO_TRY(auto path, members.text("path"));
    return RootChange{std::move(path)};
  }
  if (kind == "defaultModel") {
    KELO_TRY(auto runtime, members.text("runtime"));
    KELO_TRY(auto model, members.text("model"));
    return DefaultModelChange{std::move(runtime), std::move(model)};
  }
  if (kind == "preferRuntime") {
    KELO_TRY(auto runtime, members.text("runtime"));
    return PreferRuntimeChange{std::move(runtime)};
  }
  if (kind == "browser") {
    KELO_TRY(const auto on, members.flag("on"));
    return BrowserChange{on};
  }
  return std::unexpected(unknown_variant(
      kind, "`tools`, `concurrency`, `root`, `defaultModel`, `preferRuntime`, `browser`"));
}

std::expected<void, std::string> apply_change(Json& rules, const Change& change) {
  return std::visit([&rules](const auto& kind) { return apply(rules, kind); }, change);
}

}  // namespace kelo::policy
