#include "approver/approval_request.hpp"

#include "support/utf8.hpp"

namespace kelo::approver {

namespace {

std::string text_member(const Json& request, std::string_view name) {
  const auto found = request.find(name);
  if (found == request.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

}  // namespace

Kind normalised_kind(std::string_view kind) {
  if (kind == "pick") return Kind::pick;
  if (kind == "grant") return Kind::grant;
  return Kind::tool;
}

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::pick:
      return "pick";
    case Kind::grant:
      return "grant";
    case Kind::tool:
      break;
  }
  return "tool";
}

std::optional<ApprovalRequest> read_request_line(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.size() > request_line_limit || !utf8::is_valid(line)) return std::nullopt;
  auto parsed = parse_whole(line);
  if (!parsed || !parsed->is_object()) return std::nullopt;

  ApprovalRequest request;
  request.approval_id = text_member(*parsed, "approvalId");
  request.tool = text_member(*parsed, "tool");
  if (request.approval_id.empty() || request.tool.empty()) return std::nullopt;
  request.run_id = text_member(*parsed, "runId");
  request.cwd = text_member(*parsed, "cwd");
  request.kind = normalised_kind(text_member(*parsed, "kind"));
  request.app = text_member(*parsed, "app");
  if (const auto input = parsed->find("input"); input != parsed->end()) {
    request.input = std::move(*input);
  }
  // A worker that took "true" or 1 for yes would grant writing the page showed as refused.
  if (request.kind == Kind::grant && request.input.is_object()) {
    const auto write = request.input.find("write");
    if (write != request.input.end() && !write->is_boolean()) return std::nullopt;
  }
  return request;
}

OrderedJson approval_event(const ApprovalRequest& request) {
  OrderedJson event = OrderedJson::object();
  event["approvalId"] = request.approval_id;
  event["runId"] = request.run_id;
  event["tool"] = request.tool;
  event["input"] = request.input;
  event["cwd"] = request.cwd;
  event["kind"] = std::string(kind_name(request.kind));
  event["app"] = request.app;
  event["token"] = request.token;
  event["insideCwd"] = request.inside_cwd ? OrderedJson(*request.inside_cwd) : OrderedJson(nullptr);
  return event;
}

}  // namespace kelo::approver
