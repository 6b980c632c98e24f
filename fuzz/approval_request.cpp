// The approval endpoint's request reader: whatever a client sends up to its first LF, read as
// a request, and the event and replies built from it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "approver/approval_reply.hpp"
#include "approver/approval_request.hpp"
#include "support/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelo;
  using namespace kelo::approver;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The connection hands over what comes before the first LF; a line without one is no request.
  const auto end = bytes.find('\n');
  if (end == std::string_view::npos) return 0;
  const auto request = read_request_line(bytes.substr(0, end));
  if (!request) return 0;
  if (request->approval_id.empty() || request->tool.empty()) __builtin_trap();
  if (!utf8::is_valid(request->approval_id) || !utf8::is_valid(request->app)) __builtin_trap();
  // A grant's "write" that is there is true or false, never anything a worker might read as yes.
  if (request->kind == Kind::grant && request->input.is_object()) {
    const auto write = request->input.find("write");
    if (write != request->input.end() && !write->is_boolean()) __builtin_trap();
  }

  // The event and the replies are JSON that reads back to the same request.
  const auto event = parse_whole(compact(approval_event(*request)));
  if (!event || (*event)["approvalId"] != request->approval_id ||
      (*event)["input"] != request->input) {
    __builtin_trap();
  }
  const auto reply = answered_reply(request->approval_id, Answer{true, true});
  if (reply.empty() || reply.back() != '\n' || reply.find('\n') != reply.size() - 1) {
    __builtin_trap();
  }
  const auto folder = folder_reply(request->approval_id, folder_choice(request->cwd));
  if (!parse_whole(folder)) __builtin_trap();
  return 0;
}
