#include "audit/activity_entry.hpp"

#include <array>

#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::audit {

namespace {

constexpr std::size_t detail_limit = 400;
constexpr std::size_t sentence_name_limit = 48;
constexpr std::string_view ellipsis = "\u2026";

OrderedJson text_or_null(const std::optional<std::string>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

bool has_white_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (text::is_white_space(utf8::next_scalar(text, pos))) return true;
  }
  return false;
}

// The sentence of a git operation the worker ran, or nothing for kinds without their own words.
std::optional<std::string> git_sentence(std::string_view kind, const std::string& branch) {
  struct Words {
    std::string_view kind;
    std::string_view sentence;
  };
  static constexpr std::array<Words, 6> table{{
      {"git.push", "Pushed "},
      {"git.diff", "Looked at the changes on "},
      {"git.update", "Updated "},
      {"git.snapshot", "Saved the work on "},
      {"git.worktree.add", "Made a workspace for "},
      {"git.worktree.remove", "Removed the workspace for "},
  }};
  for (const auto& row : table) {
    if (row.kind == kind) return std::string(row.sentence) + branch;
  }
  return std::nullopt;
}

}  // namespace

std::string_view short_form(std::string_view text) {
  if (has_white_space(text)) return text;
  const auto slash = text.rfind('/');
  if (slash == std::string_view::npos || slash + 1 == text.size()) return text;
  return text.substr(slash + 1);
}

std::optional<std::string> entry_detail(const std::optional<Json>& input) {
  if (!input || !input->is_object()) return std::nullopt;
  for (const char* key : {"file_path", "path", "command", "pattern", "url", "query"}) {
    const auto member = input->find(key);
    if (member == input->end() || !member->is_string()) continue;
    const auto& text = member->get_ref<const std::string&>();
    const auto kept = utf8::first_scalars(text, detail_limit);
    if (kept.size() == text.size()) return text;
    return std::string(kept) + std::string(ellipsis);
  }
  return std::nullopt;
}

std::string entry_summary(const AuditLine& line, const std::optional<std::string>& detail) {
  const std::string branch = line.branch.value_or("its branch");
  if (line.event == "op" && line.kind) {
    if (auto sentence = git_sentence(*line.kind, branch)) return *sentence;
    return "Ran " + *line.kind + " on " + branch;
  }
  if (line.event == "term_open") {
    return line.branch ? "Opened a terminal on " + *line.branch : "Opened a terminal";
  }
  if (line.kind == "run") return line.task && !line.task->empty() ? *line.task : "A run";
  if (line.kind == "run_end") return line.ok == true ? "Finished" : "Failed";
  if (line.kind == "grant" && line.input && line.input->is_object()) {
    const auto path = line.input->find("path");
    if (path != line.input->end() && path->is_string()) {
      return "Asked to work in " + std::string(short_form(path->get_ref<const std::string&>()));
    }
  }
  const std::string name = line.tool.value_or("something");
  if (!detail) return name;
  const auto shown = short_form(*detail);
  const auto kept = utf8::first_scalars(shown, sentence_name_limit);
  if (kept.size() == shown.size()) return name + " " + std::string(shown);
  return name + " " + std::string(kept) + std::string(ellipsis);
}

OrderedJson activity_entry(const AuditLine& line) {
  const auto detail = entry_detail(line.input);
  OrderedJson entry = OrderedJson::object();
  entry["at"] = line.at.value_or("");
  entry["kind"] = line.event ? *line.event : line.kind.value_or("event");
  entry["runId"] = text_or_null(line.run_id);
  entry["appId"] = text_or_null(line.app_id);
  entry["app"] = text_or_null(line.app);
  entry["runtime"] = text_or_null(line.runtime);
  entry["task"] = text_or_null(line.task);
  entry["ok"] = line.ok ? OrderedJson(*line.ok) : OrderedJson(nullptr);
  entry["error"] = text_or_null(line.error);
  entry["summary"] = entry_summary(line, detail);
  entry["tool"] = text_or_null(line.tool);
  entry["detail"] = text_or_null(detail);
  entry["decision"] = text_or_null(line.decision);
  entry["reason"] = text_or_null(line.reason);
  entry["cwd"] = text_or_null(line.cwd);
  entry["via"] = text_or_null(line.via);
  return entry;
}

}  // namespace kelo::audit
