// What the worker's output lines mean: the markers it prints and what each does to the status
// record and the pairing progress.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "worker/pairing_progress.hpp"
#include "worker/status_record.hpp"

namespace kelo::worker {

// The broker connection a line talks about: the bracketed name after "[kelo] ", else the first
// ws:// (or, without one, wss://) address up to white space, without trailing commas and full
// stops. Nothing when the line names none.
std::optional<std::string_view> connection_key(std::string_view line);

// How the worker's lines name a served app: its name (else its id), with " (environment)" when
// it has one. Nothing without a name or an id.
std::optional<std::string> serving_key(const Serving& serving);

// Sets each served entry's `live` and `refused` from what the lines have said so far.
void recompute_serving_flags(Status& status);

// Applies every marker rule the line matches, in order. Returns true when the pairing progress
// changed (and so is to be sent to the page).
bool apply_line(std::string_view line, Status& status, PairingProgress& pairing);

// A line saying the pairing just completed: the record is refreshed from the worker after it.
bool asks_for_probe(std::string_view line);

}  // namespace kelo::worker
