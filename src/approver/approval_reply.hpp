// The one line the approval endpoint writes back: compact JSON, members in byte order, LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "approver/folder_chooser.hpp"

namespace kelo::approver {

// The person's answer to a waiting request.
struct Answer {
  bool allow = false;
  bool remember = false;
};

// "allow" exactly allows; any other text, "Allow" and "" included, denies. Remember is kept
// only with "allow"; absent counts as false.
Answer normalised_answer(std::string_view decision, std::optional<bool> remember);

// The answered form; no answer (the request was replaced by a newer one) is a denial.
std::string answered_reply(std::string_view approval_id, const std::optional<Answer>& answer);

// The folder-chosen, no-folder and folder-refused forms.
std::string folder_reply(std::string_view approval_id, const FolderChoice& choice);

}  // namespace kelo::approver
