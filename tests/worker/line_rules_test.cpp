/*
 * Checks the text rules that turn worker output into changes of the status record and the pairing
 * progress, with no process involved. One function takes a connection key from a line and another
 * builds the key of a served entry; the live and refused flags depend on these matching, with the
 * broker address as the fallback. The table feeds lines one by one through apply_line and compares
 * what the last one leaves behind.
 */
#include <gtest/gtest.h>

#include "worker/line_rules.hpp"

namespace kelo::worker {
namespace {

TEST(RevivevionKey, PrefersTheBracketedNameThenWsThenWss) {
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"[kelo] [Notes (staging)] connected to wss://b.example/ws", "Notes (staging)"},
      {"[kelo] [] connected to ws://x", ""},
      {"[kelo] [unclosed connected to ws://b:1/x, then", "ws://b:1/x"},
      {"[kelo]  [Notes] spaced", std::nullopt},
      {"[worker] [Notes] connected to wss://b.example/ws,", "wss://b.example/ws"},
      {"reconnecting to wss://a.example/ws., retrying", "wss://a.example/ws"},
      {"both wss://second and ws://first", "ws://first"},
      {"tab\twss://a\u2003next", "wss://a"},
      {"no address here", std::nullopt},
  };
  for (const auto& [line, key] : cases) EXPECT_EQ(connection_key(line), key) << line;
}

// The name is preferred and the id stands in for it: "Acme" with "staging" gives "Acme (staging)",
// while an entry with only an id gives "id1". An environment alone makes no key.
TEST(ServingKey, NameOrIdWithTheEnvironmentInParentheses) {
  EXPECT_EQ(serving_key(Serving{"id1", "Acme", "staging", "wss://b", {}, {}}), "Acme (staging)");
  EXPECT_EQ(serving_key(Serving{"id1", std::nullopt, std::nullopt, "wss://b", {}, {}}), "id1");
  EXPECT_EQ(serving_key(Serving{std::nullopt, std::nullopt, "prod", "wss://b", {}, {}}),
            std::nullopt);
}

// The record the line cases start from: two served entries, one known by name and environment,
// one only by its broker.
Status serving_two() {
  Status status;
  status.serving = {Serving{"notes", "Notes", "staging", "wss://a.example/ws", {}, {}},
                    Serving{"mail", std::nullopt, std::nullopt, "wss://m.example/ws", {}, {}}};
  // With neither name nor id the second entry has no serving key, so lines can reach it only
  // through its broker address.
  status.serving[1].id.reset();
  return status;
}

// The rows fill these members by position, so a change of order here must be carried into every
// row.
struct LineCase {
  const char* name;
  std::vector<std::string> lines;
  // What the last line leaves behind.
  bool pairing_changed;
  // Filled in the order code, url, paired, error.
  PairingProgress pairing;
  bool paired, connected;
  // Empty means that no line has said anything about the entry's key; false means a line reported
  // it as not connected.
  std::optional<bool> notes_live, mail_live;
  bool notes_refused, mail_refused;
};

TEST(LineRules, ApplyEveryMatchingRuleInOrder) {
  const std::string em_dash = "\u2014";
  // The fourth and fifth rows belong together. In both, Notes goes from live to not live, but in
  // the fourth the earlier paired line keeps connected true, while in the fifth no other key is
  // live and connected ends false.
  const LineCase cases[] = {
      {"no marker only sets the last line",
       {"hello"},
       false,
       {},
       false,
       false,
       {},
       {},
       false,
       false},
      {"code then address, both trimmed",
       {"Your code:  ABCD-1234 ", "Approve at:\thttps://kelo.example/a  "},
       true,
       {"ABCD-1234", "https://kelo.example/a", false, {}},
       false,
       false,
       {},
       {},
       false,
       false},
      {"bracketed connected marks the entry live and leaves connected alone",
       {"[kelo] [Notes (staging)] connected to wss://a.example/ws"},
       false,
       {},
       false,
       false,
       true,
       {},
       false,
       false},
      {"bracketed reconnecting recomputes connected from every key",
       {"[kelo] paired with Notes", "[kelo] [Notes (staging)] connected to wss://a.example/ws",
        "[kelo] [Notes (staging)] reconnecting in 2s"},
       false,
       {{}, {}, true, {}},
       true,
       true,
       false,
       {},
       false,
       false},
      {"reconnecting the only live key clears connected",
       {"[kelo] [Notes (staging)] connected to x", "[kelo] [Notes (staging)] reconnecting to x"},
       false,
       {},
       false,
       false,
       false,
       {},
       false,
       false},
      {"an address with a comma reaches entries by broker",
       {"[kelo] connected to wss://m.example/ws, serving mail"},
       false,
       {},
       false,
       false,
       {},
       true,
       false,
       false},
      {"paired with an em dash completes the pairing",
       {"[kelo] paired " + em_dash + " welcome"},
       true,
       {{}, {}, true, {}},
       true,
       true,
       {},
       {},
       false,
       false},
      {"declined stores the whole trimmed line",
       {"  [kelo] Pairing was declined by the app  "},
       true,
       {{}, {}, false, "[kelo] Pairing was declined by the app"},
       false,
       false,
       {},
       {},
       false,
       false},
      {"expired is an error too",
       {"code expired"},
       true,
       {{}, {}, false, "code expired"},
       false,
       false,
       {},
       {},
       false,
       false},
      {"serving marks the machine paired",
       {"[kelo] serving 2 apps"},
       false,
       {},
       true,
       false,
       {},
       {},
       false,
       false},
      {"refused key marks the broker refused and not live",
       {"[kelo] wss://m.example/ws refused this machine's key"},
       false,
       {},
       false,
       false,
       {},
       false,
       false,
       true},
      {"connected again lifts the refusal",
       {"[kelo] wss://m.example/ws refused this machine's key",
        "[kelo] connected to wss://m.example/ws"},
       false,
       {},
       false,
       false,
       {},
       true,
       false,
       false},
  };
  for (const auto& c : cases) {
    // Each row starts from a fresh record and fresh progress, so nothing carries over between
    // rows.
    Status status = serving_two();
    PairingProgress pairing;
    bool changed = false;
    // The result is overwritten on each pass, so only the last line's answer is compared. That is
    // why the fourth row expects false although its first line completes a pairing.
    for (const auto& line : c.lines) changed = apply_line(line, status, pairing);
    SCOPED_TRACE(c.name);
    // The last line is kept exactly as it came, with its outer spaces, while the pairing error of
    // the "declined" row holds the trimmed text.
    EXPECT_EQ(status.last_line, c.lines.back());
    EXPECT_EQ(changed, c.pairing_changed);
    EXPECT_EQ(pairing.code, c.pairing.code);
    EXPECT_EQ(pairing.url, c.pairing.url);
    EXPECT_EQ(pairing.paired, c.pairing.paired);
    EXPECT_EQ(pairing.error, c.pairing.error);
    EXPECT_EQ(status.paired, c.paired);
    EXPECT_EQ(status.connected, c.connected);
    EXPECT_EQ(status.serving[0].live, c.notes_live);
    EXPECT_EQ(status.serving[1].live, c.mail_live);
    // Entries untouched by any recomputation keep what they had (nothing here).
    if (status.serving[0].refused) {
      EXPECT_EQ(*status.serving[0].refused, c.notes_refused);
    }
    if (status.serving[1].refused) {
      EXPECT_EQ(*status.serving[1].refused, c.mail_refused);
    }
  }
}

// The marker is "[kelo] paired." with its full stop, found anywhere in the line. "paired with
// Notes" lacks the stop and so asks for no probe.
TEST(LineRules, OnlyTheKeloPairedLineAsksForAProbe) {
  EXPECT_TRUE(asks_for_probe("[kelo] paired."));
  EXPECT_TRUE(asks_for_probe("note: [kelo] paired. now"));
  EXPECT_FALSE(asks_for_probe("[worker] paired."));
  EXPECT_FALSE(asks_for_probe("[kelo] paired with Notes"));
}

TEST(LineRules, RecomputationPrefersTheServingKeyOverTheBroker) {
  Status status = serving_two();
  // The same entry is listed under both of its keys with opposite values, so the result shows
  // which was used: "Notes (staging)" wins and live becomes false.
  status.live = {{"Notes (staging)", false}, {"wss://a.example/ws", true}};
  status.refused = {"wss://a.example/ws"};
  recompute_serving_flags(status);
  EXPECT_EQ(status.serving[0].live, false);
  // The refusal is stored under the broker address and still reaches the entry, although its live
  // flag came from the serving key.
  EXPECT_EQ(status.serving[0].refused, true);
  // No key of the second entry is in the live map, so live stays empty, whereas refused is always
  // a definite answer after a recomputation.
  EXPECT_EQ(status.serving[1].live, std::nullopt);
  EXPECT_EQ(status.serving[1].refused, false);
}

}  // namespace
}  // namespace kelo::worker
