#include "approver/approval_reply.hpp"

#include "support/json.hpp"

namespace kelo::approver {

namespace {

template <class... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

}  // namespace

Answer normalised_answer(std::string_view decision, std::optional<bool> remember) {
  const bool allow = decision == "allow";
  return Answer{allow, allow && remember.value_or(false)};
}

std::string answered_reply(std::string_view approval_id, const std::optional<Answer>& answer) {
  const bool allow = answer && answer->allow;
  Json reply = Json::object();
  reply["approvalId"] = approval_id;
  reply["decision"] = allow ? "allow" : "deny";
  reply["reason"] = allow ? "Approved in the Kelo app." : "Declined in the Kelo app.";
  reply["remember"] = allow && answer->remember;
  return compact_line(reply);
}

std::string folder_reply(std::string_view approval_id, const FolderChoice& choice) {
  Json reply = Json::object();
  reply["approvalId"] = approval_id;
  std::visit(Overloaded{
                 [&reply](const ChosenFolder& folder) {
                   reply["decision"] = "allow";
                   reply["path"] = folder.path;
                   reply["reason"] = "Chosen on the machine.";
                 },
                 [&reply](const NoFolder&) {
                   reply["decision"] = "deny";
                   reply["reason"] = "No folder was chosen.";
                 },
                 [&reply](const RefusedFolder&) {
                   reply["decision"] = "deny";
                   reply["reason"] = std::string(top_of_disk_refusal);
                 },
             },
             choice);
  return compact_line(reply);
}

}  // namespace kelo::approver
