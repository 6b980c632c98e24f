// The status record's direct writer against the JSON tree it replaced: the same bytes for every
// record, hard strings included.
#include <gtest/gtest.h>

#include <limits>

#include "worker/status_record.hpp"

namespace kelo::worker {
namespace {

// A record with every child record present and `s` in every text member, every list and map.
Status everything_holds(const std::string& s) {
  // The largest 64-bit value, 18446744073709551615, does not fit a signed integer, so a writer
  // that went through one would print a different number.
  constexpr auto most = std::numeric_limits<std::uint64_t>::max();
  Status status;
  status.running = true;
  status.connected = true;
  status.broker = s;
  status.version = s;
  status.app = App{s, s, s, s, s};
  // The two entries leave out different optional members, so null and text are each tried in
  // several positions. Values are given by position: a member added in the middle of one of these
  // types shifts those after it.
  status.apps = {App{s, s, std::nullopt, s, std::nullopt}, App{"", "", s, std::nullopt, s}};
  status.serving = {Serving{s, s, s, s, true, false}, Serving{{}, {}, {}, s, false, {}}};
  status.machine = Machine{s, s, s, Memory{most, 0}};
  const std::vector<ModelInfo> models{ModelInfo{s, most, s, s, 32768, s},
                                      ModelInfo{s, {}, {}, {}, {}, {}}};
  status.runtimes = {AiRuntime{s, s, s, s, true, s, {s, "", s}, true, {}, s},
                     AiRuntime{s, s, {}, s, {}, {}, {}, false, models, {}}};
  status.unusable = {Unusable{s, s, s}, Unusable{s, s, {}}};
  // Here `s` is also an object key, so keys need the same escaping as values.
  const std::map<std::string, std::string> default_models{{s, s}, {"a", ""}};
  constexpr auto most_runs = std::numeric_limits<std::uint32_t>::max();
  // Lists of one, two and no items, and one holding an empty string, exercise the brackets and
  // commas.
  status.policy = Policy{s, {s}, {s, s}, {}, {""}, most_runs, default_models, s, true, s, s};
  status.service = Service{s, s};
  status.last_line = s;
  status.owner = Owner{true, s, s, true};
  status.paused = true;
  return status;
}

// The same record with every optional member and child record absent and every list empty.
Status nothing_holds(const std::string& s) {
  Status status;
  // The flag left false in the full record is the one set here, so each is seen both ways.
  status.paired = true;
  status.machine.platform = s;
  status.serving = {Serving{{}, {}, {}, s, {}, {}}};
  // Present but empty, unlike in `Status{}`, where the policy is null.
  status.policy = Policy{};
  status.service = Service{s, {}};
  status.owner = Owner{};
  return status;
}

TEST(StatusRecordText, WritesTheBytesOfTheCompactTree) {
  std::string every_control;
  // Starts at NUL, which the string stores like any other character.
  for (char c = 0; c < 0x20; ++c) every_control.push_back(c);
  every_control += "\x7f";
  // The later entries are invalid UTF-8: \xED\xA0\x80 would encode U+D800 and \xF4\x90\x80\x80
  // would encode U+110000. The NUL entry passes its length, since the constructor would otherwise
  // stop at the NUL.
  const std::pair<const char*, std::string> strings[] = {
      {"plain", "wss://broker.example/ws"},
      {"empty", ""},
      {"quote and backslash", R"(say "hi" \ C:\path\)"},
      {"control characters", every_control},
      {"NUL inside", std::string("a\0b", 3)},
      {"slash and angle brackets", "</script><!-- / -->"},
      {"non-ASCII", "caf\u00e9 \u65e5\u672c \U0001F600"},
      {"line and paragraph separators", "a\u2028b\u2029c"},
      {"replacement character", "\uFFFD"},
      {"stray continuation byte", "a\x80z"},
      {"truncated sequence at the end", "ok \xE2\x82"},
      {"overlong slash", "\xC0\xAF"},
      {"encoded surrogate", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
      {"bad byte then quote", "\xFF\"\n"},
  };
  for (const auto& [name, s] : strings) {
    for (const auto& status : {everything_holds(s), nothing_holds(s), Status{}}) {
      // Equality alone would miss a mistake both writers share; the next test pins the actual
      // bytes.
      EXPECT_EQ(to_compact_json(status), compact(to_json(status))) << name;
    }
  }
}

TEST(StatusRecordText, EscapesOnlyWhatJsonRequires) {
  Status status;
  status.last_line = "\"\\/\b\f\n\r\t\x01\x1f\x7f\u2028\u00e9";
  const auto text = to_compact_json(status);
  // The raw literal ends before \x7f because escapes are not processed inside it, and the last
  // three characters are expected as real bytes. The closing quote and comma show that nothing
  // follows them in the value.
  EXPECT_NE(text.find(R"("lastLine":"\"\\/\b\f\n\r\t\u0001\u001f)"
                      "\x7f\u2028\u00e9\","),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace kelo::worker
