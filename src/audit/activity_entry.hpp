// An audit line as the activity feed shows it: the copied members, the detail taken from its
// input and a one-line plain-English sentence.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "audit/audit_line.hpp"
#include "support/json.hpp"

namespace kelo::audit {

// The entry with its sixteen members in order; absent values are null.
OrderedJson activity_entry(const AuditLine& line);

// The first text among the input's "file_path", "path", "command", "pattern", "url", "query";
// longer than 400 characters it is cut to 400 and "…" follows.
std::optional<std::string> entry_detail(const std::optional<Json>& input);

// The sentence for the line; `detail` is the entry's detail.
std::string entry_summary(const AuditLine& line, const std::optional<std::string>& detail);

// A text as the sentences name it: whole when it holds white space, else the part after its
// last "/" unless that part is empty.
std::string_view short_form(std::string_view text);

}  // namespace kelo::audit
