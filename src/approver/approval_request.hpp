// A request on the approval endpoint: one JSON line from the worker asking for the person's
// consent, and the record the page is sent for it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace kelo::approver {

// The longest request line taken, in bytes without its line ending. Anything longer is refused
// unread, so one process cannot make the program hold unbounded text.
inline constexpr std::size_t request_line_limit = 16 * 1024 * 1024;

// What is asked: a tool call, leave to use a folder, or a folder chosen on this machine.
enum class Kind { tool, grant, pick };

// "pick" and "grant" as written; everything else, letter case included, is a tool call.
Kind normalised_kind(std::string_view kind);
std::string_view kind_name(Kind kind);

struct ApprovalRequest {
  std::string approval_id;
  std::string run_id;
  std::string tool;
  Json input;  // passed through untouched; null when absent
  std::string cwd;
  Kind kind = Kind::tool;
  std::string app;
  // Not read from the line: given by this program to each arrival, and found out on the disk.
  std::string token;
  std::optional<bool> inside_cwd;  // of a file tool's target; nothing when unknown or not one
};

// Reads one request line (without its LF; a CR before the LF is dropped here). Members that are
// absent or not strings read as "", `input` excepted. Nothing when the line is too long, not
// UTF-8, not one JSON object, lacks an `approvalId` or a `tool`, or is a folder grant whose
// input has a `write` that is not true or false.
std::optional<ApprovalRequest> read_request_line(std::string_view line);

// The `kelo://approval` payload, members in declared order (`insideCwd` null when unknown).
OrderedJson approval_event(const ApprovalRequest& request);

}  // namespace kelo::approver
