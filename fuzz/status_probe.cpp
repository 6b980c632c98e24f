// The status probe's reader: any output of the worker's status query, decoded leniently and
// searched for the first line that reads wholly as a status answer, then merged and written.
// The record's direct writer must give the bytes of the JSON tree's compact form, valid UTF-8
// even when a member holds raw bytes that were never decoded.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/utf8.hpp"
#include "worker/line_rules.hpp"
#include "worker/probe_answer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto text = kelo::utf8::decode_lenient(bytes);
  auto answer = kelo::worker::find_probe_answer(text);
  kelo::worker::Status status;
  kelo::worker::PairingProgress pairing;
  // The first line also goes through the line rules, the other reader of worker output.
  const auto first_line = text.substr(0, text.find('\n'));
  kelo::worker::apply_line(first_line, status, pairing);
  if (answer) {
    kelo::worker::merge_probe(status, std::move(*answer));
    kelo::worker::recompute_serving_flags(status);
  }
  const auto written = kelo::worker::to_compact_json(status);
  if (!kelo::utf8::is_valid(written)) __builtin_trap();
  if (written != kelo::compact(kelo::worker::to_json(status))) __builtin_trap();

  // The raw first line, undecoded, as the host name: the writer's path for bad bytes.
  status.machine.hostname = std::string(bytes.substr(0, bytes.find('\n')));
  const auto raw = kelo::worker::to_compact_json(status);
  if (!kelo::utf8::is_valid(raw)) __builtin_trap();
  if (raw != kelo::compact(kelo::worker::to_json(status))) __builtin_trap();
  return 0;
}
