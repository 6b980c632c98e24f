/*
 * Turns a line of worker output into changes to the status record and the pairing progress by
 * searching for fixed phrases. apply_line tests its rules in order, and one line can match several
 * of them. The text found by connection_key is the key under which live and refused states are
 * kept, and recompute_serving_flags looks up the same text to copy those states onto the served
 * entries. Nothing here locks; handle_line holds the state's mutex around the call.
 */
#include "worker/line_rules.hpp"

#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::worker {

namespace {

bool contains(std::string_view line, std::string_view marker) {
  return line.find(marker) != std::string_view::npos;
}

// The trimmed text after the first occurrence of `marker`.
std::string after(std::string_view line, std::string_view marker) {
  // The caller must have found the marker already: adding its length to npos would wrap round to a
  // meaningless offset.
  return std::string(text::trim(line.substr(line.find(marker) + marker.size())));
}

std::string key_or_empty(std::string_view line) {
  return std::string(connection_key(line).value_or(std::string_view{}));
}

void set_live(Status& status, std::string key, bool live) {
  status.live.insert_or_assign(std::move(key), live);
  recompute_serving_flags(status);
}

}  // namespace

std::optional<std::string_view> connection_key(std::string_view line) {
  constexpr std::string_view tag = "[kelo] ";
  if (line.starts_with(tag) && line.size() > tag.size() && line[tag.size()] == '[') {
    const auto open = tag.size() + 1;
    const auto close = line.find(']', open);
    if (close != std::string_view::npos) return line.substr(open, close - open);
  }
  auto start = line.find("ws://");
  if (start == std::string_view::npos) start = line.find("wss://");
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t end = start;
  while (end < line.size()) {
    // The end moves only after the decoded character proves not to be white space, so the key
    // stops before the space and never splits a multi-byte character.
    std::size_t next = end;
    if (text::is_white_space(utf8::next_scalar(line, next))) break;
    end = next;
  }
  auto key = line.substr(start, end - start);
  while (!key.empty() && (key.back() == ',' || key.back() == '.')) key.remove_suffix(1);
  return key;
}

std::optional<std::string> serving_key(const Serving& serving) {
  const auto& base = serving.name ? serving.name : serving.id;
  if (!base) return std::nullopt;
  // This must match the bracketed name in the worker's lines exactly: name "Shop" with environment
  // "test" becomes "Shop (test)".
  if (serving.environment) return *base + " (" + *serving.environment + ")";
  return *base;
}

void recompute_serving_flags(Status& status) {
  for (auto& serving : status.serving) {
    const auto key = serving_key(serving);
    serving.live.reset();
    if (key) {
      if (const auto found = status.live.find(*key); found != status.live.end()) {
        serving.live = found->second;
      }
    }
    // The test is for presence, not truth: a false recorded under the app's name stands, and the
    // broker address is consulted only when the name has no entry.
    if (!serving.live) {
      if (const auto found = status.live.find(serving.broker); found != status.live.end()) {
        serving.live = found->second;
      }
    }
    serving.refused =
        (key && status.refused.contains(*key)) || status.refused.contains(serving.broker);
  }
}

bool apply_line(std::string_view line, Status& status, PairingProgress& pairing) {
  bool pairing_changed = false;
  status.last_line = std::string(line);
  if (contains(line, "Your code:")) {
    pairing.code = after(line, "Your code:");
    pairing_changed = true;
  }
  if (contains(line, "Approve at:")) {
    pairing.url = after(line, "Approve at:");
    pairing_changed = true;
  }
  if (contains(line, "] connected to ")) {
    const auto key = connection_key(line);
    if (key) {
      // The old refusal goes before set_live, because set_live recomputes the served entries from
      // the refused set.
      if (const auto found = status.refused.find(*key); found != status.refused.end()) {
        status.refused.erase(found);
      }
    }
    set_live(status, std::string(key.value_or(std::string_view{})), true);
  }
  // Such a line also matches the plain "refused" rule further down, whose set_live call carries
  // the new refusal to the served entries.
  if (contains(line, "refused this machine's key")) {
    if (const auto key = connection_key(line)) status.refused.emplace(*key);
  }
  if (contains(line, "paired.") || contains(line, "paired \u2014") ||
      contains(line, "paired with ")) {
    pairing.paired = true;
    set_live(status, key_or_empty(line), true);
    status.paired = true;
    status.connected = true;
    pairing_changed = true;
  }
  if (contains(line, "Pairing was declined") || contains(line, "expired")) {
    pairing.error = std::string(text::trim(line));
    pairing_changed = true;
  }
  if (contains(line, "] serving ")) status.paired = true;
  if (contains(line, "] reconnecting to") || contains(line, "] reconnecting in") ||
      contains(line, "refused")) {
    set_live(status, key_or_empty(line), false);
    bool any_live = false;
    // Losing one connection does not clear the overall flag while another is live: with A and B
    // both true, a reconnecting line for A leaves connected true through B.
    for (const auto& [key, live] : status.live) any_live = any_live || live;
    status.connected = any_live;
  }
  return pairing_changed;
}

bool asks_for_probe(std::string_view line) {
  return contains(line, "[kelo] paired.");
}

}  // namespace kelo::worker
