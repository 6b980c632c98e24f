// The worker's answer to the status query, read leniently from its standard output, and how it
// is merged into the status record.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/json.hpp"
#include "worker/status_record.hpp"

namespace kelo::worker {

struct Probe {
  std::string version;
  bool paired = false;
  Text broker;
  std::optional<App> app;
  std::vector<App> apps;
  std::vector<Serving> serving;
  std::vector<AiRuntime> runtimes;
  std::vector<Unusable> unusable;
  Policy policy;
  Service service;
  std::optional<Owner> owner;
};

// Reads one JSON value as a Probe: an object with the eleven keys, or an array of exactly the
// eleven values in their order. Nothing when a required member is missing or any member has the
// wrong type; keys the records do not define are ignored.
std::optional<Probe> read_probe(const Json& value);

// Goes through `output` (already decoded) line by line; the first trimmed line that reads wholly
// as a Probe is the answer.
std::optional<Probe> find_probe_answer(std::string_view output);

// Copies the answer into the record: everything it reports, and the broker only while the
// record has none. The caller recomputes the serving flags.
void merge_probe(Status& status, Probe answer);

// The diagnostic for a run that gave no answer: "probe: no status came back (exit code: 1) —
// <last stderr line>" ("nothing on stderr" when standard error is empty); `stderr_text` decoded.
std::string no_answer_message(std::string_view exit_status, std::string_view stderr_text);

}  // namespace kelo::worker
