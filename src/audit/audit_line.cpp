#include "audit/audit_line.hpp"

namespace kelo::audit {

namespace {

// Copies the string member `key` into `slot`; false when it holds anything but a string or null.
bool take_text(const Json& object, const char* key, std::optional<std::string>& slot) {
  const auto member = object.find(key);
  if (member == object.end() || member->is_null()) return true;
  if (!member->is_string()) return false;
  slot = member->get<std::string>();
  return true;
}

bool take_flag(const Json& object, const char* key, std::optional<bool>& slot) {
  const auto member = object.find(key);
  if (member == object.end() || member->is_null()) return true;
  if (!member->is_boolean()) return false;
  slot = member->get<bool>();
  return true;
}

}  // namespace

std::optional<AuditLine> read_audit_line(std::string_view text) {
  // Most lines that cannot be read are not even objects: skip them before the parser runs.
  if (text.empty() || text.front() != '{') return std::nullopt;
  auto value = parse_whole(text);
  if (!value || !value->is_object()) return std::nullopt;
  const Json& object = *value;
  AuditLine line;
  const bool read =
      take_text(object, "at", line.at) && take_text(object, "kind", line.kind) &&
      take_text(object, "runId", line.run_id) && take_text(object, "appId", line.app_id) &&
      take_text(object, "app", line.app) && take_text(object, "runtime", line.runtime) &&
      take_text(object, "task", line.task) && take_flag(object, "ok", line.ok) &&
      take_text(object, "error", line.error) && take_text(object, "event", line.event) &&
      take_text(object, "branch", line.branch) && take_text(object, "tool", line.tool) &&
      take_text(object, "cwd", line.cwd) && take_text(object, "decision", line.decision) &&
      take_text(object, "reason", line.reason) && take_text(object, "via", line.via);
  if (!read) return std::nullopt;
  if (const auto input = object.find("input"); input != object.end() && !input->is_null()) {
    line.input = *input;
  }
  return line;
}

}  // namespace kelo::audit
