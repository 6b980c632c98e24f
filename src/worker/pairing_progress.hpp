// How far a pairing has come, as the worker's lines tell it: the code to approve, where to
// approve it, whether it is done, and why it failed. The payload of `kelo://pairing`.
#pragma once

#include <optional>
#include <string>

#include "support/json.hpp"

namespace kelo::worker {

struct PairingProgress {
  std::optional<std::string> code;
  std::optional<std::string> url;
  bool paired = false;
  std::optional<std::string> error;
};

inline OrderedJson to_json(const PairingProgress& progress) {
  auto text = [](const std::optional<std::string>& value) {
    return value ? OrderedJson(*value) : OrderedJson(nullptr);
  };
  OrderedJson out = OrderedJson::object();
  out["code"] = text(progress.code);
  out["url"] = text(progress.url);
  out["paired"] = progress.paired;
  out["error"] = text(progress.error);
  return out;
}

}  // namespace kelo::worker
