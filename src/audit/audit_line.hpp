// One line of the worker's audit log, as far as this program reads it. Every member is optional;
// members we do not read are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace kelo::audit {

struct AuditLine {
  std::optional<std::string> at;
  std::optional<std::string> kind;
  std::optional<std::string> run_id;
  std::optional<std::string> app_id;
  std::optional<std::string> app;
  std::optional<std::string> runtime;
  std::optional<std::string> task;
  std::optional<bool> ok;
  std::optional<std::string> error;
  std::optional<std::string> event;
  std::optional<std::string> branch;
  std::optional<std::string> tool;
  std::optional<Json> input;
  std::optional<std::string> cwd;
  std::optional<std::string> decision;
  std::optional<std::string> reason;
  std::optional<std::string> via;
};

// Reads one line of text (already trimmed) as an audit line. Nothing when it is not a JSON
// object, or when a member we read holds a value of the wrong kind; null counts as absent.
std::optional<AuditLine> read_audit_line(std::string_view text);

}  // namespace kelo::audit
