/*
 * Runs the pairing commands through the supervisor and compares three things: the arguments the
 * fake worker received, the events sent to the shell and the reply to the caller. A successful
 * pair goes through a login run, a probe asked for by the paired line, and then a worker in serve
 * mode. The describe and decline commands are single short runs whose exit code does not turn into
 * an error for the caller.
 */
#include "supervisor_fixture.hpp"

namespace kelo::worker {
namespace {

// The version text is unique to this answer, so the record that the probe produced can be picked
// out of all published ones.
Json paired_probe() {
  return Json::parse(R"({"version": "after-pairing", "paired": true, "runtimes": [],
    "unusable": [], "apps": [{"id": "notes", "name": "Notes"}],
    "policy": {"path": "/p.json", "roots": [], "allowTools": [], "askTools": [],
               "denyTools": [], "maxConcurrency": 1},
    "service": {"state": "running"}})");
}

TEST_F(SupervisorTest, LoginRunReportsItsProgressAndProbesAfterPairing) {
  // The probe takes a while, so the login run has ended long before its last line is handled.
  fake.scenario({{"status", {{"steps", {{{"sleep", 300}}, {{"json", paired_probe()}}}}}},
                 {"login",
                  {{"steps",
                    {{{"out", "Your code:  KELO-1234 "}},
                     {{"out", "Approve at: https://kelo.example/approve "}},
                     {{"out", "[kelo] paired."}},
                     {{"out", "after the pairing"}}}},
                   {"exit", 0}}},
                 {"serve", {{"steps", {{{"out", "serving now"}}}}, {"exit", "stay"}}}});
  ASSERT_EQ(call("pair", {{"broker", "wss://b.example/ws"}, {"nonce", "N"}}), Reply(nullptr));
  // The serve run prints this line, and it starts only after the login run has ended, so waiting
  // for it covers the whole chain.
  ASSERT_TRUE(wait_for_line("serving now"));

  const auto pairing = shell.events_named("kelo://pairing");
  // The code, the address and the paired line each change the progress and publish it. The fourth
  // line changes nothing and adds no event.
  ASSERT_EQ(pairing.size(), 3u);
  // Comparing the text rather than the parsed value also fixes the member order, the explicit
  // nulls and the trimming of "  KELO-1234 ".
  EXPECT_EQ(pairing[0].text, R"({"code":"KELO-1234","url":null,"paired":false,"error":null})");
  EXPECT_EQ(pairing[1].text,
            R"({"code":"KELO-1234","url":"https://kelo.example/approve","paired":false,)"
            R"("error":null})");
  EXPECT_EQ(pairing[2].payload["paired"], true);

  // The probe's record comes after the paired line's and before the next line's; the login's
  // exit is taken up only after its last line.
  ASSERT_TRUE(wait_for_line("after the pairing"));
  std::vector<Json> statuses;
  for (const auto& event : shell.events_named("kelo://status")) statuses.push_back(event.payload);
  // Gives the first match, or the size of the list when there is none. The first one matters
  // because a last line stays in later records until another line replaces it.
  auto index_of = [&](auto predicate) {
    std::size_t i = 0;
    while (i < statuses.size() && !predicate(statuses[i])) ++i;
    return i;
  };
  const auto paired_at = index_of([](const Json& s) { return s["lastLine"] == "[kelo] paired."; });
  const auto probed_at = index_of([](const Json& s) { return s["version"] == "after-pairing"; });
  const auto next_at = index_of([](const Json& s) { return s["lastLine"] == "after the pairing"; });
  const auto exited_at = index_of([](const Json& s) { return s["running"] == false; });
  // With this bound in place, the comparisons below also prove that the paired and probed records
  // were found.
  ASSERT_LT(next_at, statuses.size());
  EXPECT_LT(paired_at, probed_at);
  EXPECT_LT(probed_at, next_at);
  EXPECT_LT(next_at, exited_at);
  // No version yet: this record was published before the probe's answer was merged.
  EXPECT_EQ(statuses[paired_at]["version"], nullptr);
  EXPECT_EQ(statuses[paired_at]["connected"], true);
  EXPECT_EQ(statuses[probed_at]["apps"][0]["id"], "notes");

  ASSERT_TRUE(wait_for_calls("serve", 1));
  const auto logins = fake.calls_of("login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0], (std::vector<std::string>{"login", "--no-browser", "--broker",
                                                 "wss://b.example/ws", "--pair-nonce", "N"}));
  // The login's exit restarted the worker in serve mode, with the pairing now in the record.
  EXPECT_EQ(fake.calls_of("serve").size(), 1u);
  EXPECT_EQ(status()["paired"], true);
}

TEST_F(SupervisorTest, PairWithoutNonceAndWithABlankBroker) {
  fake.scenario({{"login", {{"steps", Json::array()}, {"exit", "stay"}}}});
  // A broker of nothing but whitespace is refused before any run starts, so the fake has no calls.
  EXPECT_EQ(call("pair", {{"broker", " \t "}, {"nonce", "N"}}),
            Reply(std::unexpected("Paste the connect link from the app you are connecting.")));
  EXPECT_TRUE(fake.calls().empty());
  // Trimming serves only the blank check: the broker is passed on and recorded with its spaces. A
  // null nonce leaves out the --pair-nonce flag altogether.
  ASSERT_EQ(call("pair", {{"broker", " wss://b "}, {"nonce", nullptr}}), Reply(nullptr));
  ASSERT_TRUE(wait_for_calls("login", 1));
  EXPECT_EQ(fake.calls_of("login").at(0),
            (std::vector<std::string>{"login", "--no-browser", "--broker", " wss://b "}));
  EXPECT_EQ(status()["broker"], " wss://b ");
}

TEST_F(SupervisorTest, DescribeLetsTheFirstJsonLineDecide) {
  struct Case {
    const char* name;
    Json steps;
    Json identity;
  };
  const Json app = {{"app", {{"name", "Notes"}}}, {"z", 1}, {"a", 2}};
  // The first line that parses as JSON settles the identity, even if a later one would do better.
  // "42" is valid JSON without an app, so the good line after it is ignored.
  const Case cases[] = {
      {"logs then a description", {{{"out", "[kelo] looking"}}, {{"json", app}}}, app},
      {"first JSON line lacks app", {{{"json", {{"error", "nope"}}}}, {{"json", app}}}, nullptr},
      {"a JSON number first", {{{"out", "42"}}, {{"json", app}}}, nullptr},
      {"no JSON at all", {{{"out", "nothing"}}, {{"err", "broken"}}}, nullptr},
  };
  for (const auto& c : cases) {
    // Exit code 1 in every case shows that the identity depends on the output alone.
    fake.scenario({{"describe", {{"steps", c.steps}, {"exit", 1}}}});
    const auto before = shell.events_named("kelo-link").size();
    run(supervisor->describe("wss://b", "N", std::nullopt));
    const auto links = shell.events_named("kelo-link");
    ASSERT_EQ(links.size(), before + 1) << c.name;
    EXPECT_EQ(links.back().payload["identity"], c.identity) << c.name;
    EXPECT_EQ(links.back().payload["url"], "wss://b");
    EXPECT_EQ(links.back().payload["nonce"], "N");
    EXPECT_EQ(links.back().payload["want"], nullptr);
  }
  // Members come out in byte order, passed-through identity included.
  EXPECT_EQ(shell.events_named("kelo-link")[0].text,
            R"({"identity":{"a":2,"app":{"name":"Notes"},"z":1},"nonce":"N","url":"wss://b",)"
            R"("want":null})");
  // The nonce is not handed to the worker; it only travels in the published link.
  EXPECT_EQ(fake.calls_of("describe").at(0),
            (std::vector<std::string>{"describe", "--broker", "wss://b"}));
}

TEST_F(SupervisorTest, DeclineTrimsAndSkipsBlanksAndNeverFails) {
  fake.scenario({{"decline", {{"steps", {{{"err", "boom"}}}}, {"exit", 9}}}});
  // The run writes to stderr and exits with 9, yet the caller still gets a plain success.
  EXPECT_EQ(call("decline_pairing", {{"broker", " wss://b "}, {"nonce", " N "}}), Reply(nullptr));
  // A nonce that is blank after trimming skips the run, so the list below holds only the first
  // call.
  EXPECT_EQ(call("decline_pairing", {{"broker", "wss://b"}, {"nonce", "  "}}), Reply(nullptr));
  EXPECT_EQ(fake.calls(), (std::vector<std::vector<std::string>>{
                              {"decline", "--broker", "wss://b", "--pair-nonce", "N"}}));
  // A missing key differs from a blank value: it is rejected as an argument error.
  EXPECT_EQ(call("decline_pairing", {{"broker", "wss://b"}}),
            Reply(std::unexpected("invalid args `nonce` for command `decline_pairing`: command "
                                  "decline_pairing missing required key nonce")));
}

}  // namespace
}  // namespace kelo::worker
