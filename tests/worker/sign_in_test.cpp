#include "supervisor_fixture.hpp"
#include "support/build_system.hpp"

namespace kelo::worker {
namespace {

// The `kelo://signin` payloads among `events`, as emitted.
std::size_t sign_in_count(const std::vector<test::RecordedEvent>& events) {
  std::size_t count = 0;
  for (const auto& event : events) count += event.name == "kelo://signin";
  return count;
}
std::vector<std::string> sign_in_texts(const test::RecordingShell& shell) {
  std::vector<std::string> texts;
  for (const auto& event : shell.events_named("kelo://signin")) texts.push_back(event.text);
  return texts;
}

// With this geometry the pinned position is 1920 - 400 - 24 = 1496 across and 24 down, far from
// the starting 700, 300, so pinning and restoring show up as two different moves.
PanelGeometry screen() {
  PanelGeometry g;
  g.work_width = 1920;
  g.work_height = 1080;
  g.x = 700;
  g.y = 300;
  g.width = 400;
  g.height = 740;
  return g;
}

TEST_F(SupervisorTest, SignInEndsWithWhatTheProcessSaid) {
  struct Case {
    const char* name;
    Json script;
    std::vector<std::string> events;
  };
  // A line that is not JSON yields no event; a JSON line is passed on with its keys sorted, so
  // `url` precedes `userCode`. `signedIn: false` is passed on too but does not count as success.
  // Without success the last stderr line becomes the error, with repeated tags and outer spaces
  // removed. If nothing but blanks was said, the exit code picks the message: one text for 0,
  // another for 2.
  const Case cases[] = {
      {"success, then only done",
       {{"steps",
         {{{"json", {{"userCode", "AB-12"}, {"url", "https://k/device"}}}},
          {{"out", "not json"}},
          {{"json", {{"signedIn", true}, {"email", "a@b"}}}}}},
        {"exit", 0}},
       {R"({"url":"https://k/device","userCode":"AB-12"})", R"({"email":"a@b","signedIn":true})",
        R"({"done":true})"}},
      {"exit 0 without success and a quiet stderr",
       {{"steps", {{{"json", {{"signedIn", false}}}}, {{"err", "   "}}}}, {"exit", 0}},
       {R"({"signedIn":false})", R"({"error":"The sign-in ended before anybody approved it."})",
        R"({"done":true})"}},
      {"the last stderr line, tag removed",
       {{"steps", {{{"err", "[kelo] first"}}, {{"err", "[kelo][kelo]  The code expired. "}}}},
        {"exit", 0}},
       {R"({"error":"The code expired."})", R"({"done":true})"}},
      {"a failing exit with nothing said",
       {{"steps", Json::array()}, {"exit", 2}},
       {R"({"error":"Couldn't reach Kelo to sign in."})", R"({"done":true})"}},
  };
  shell.set_geometry(screen());
  for (const auto& c : cases) {
    fake.scenario({{"signin", c.script}});
    // The shell keeps events across cases, so only those past `before` belong to this one.
    const auto before = sign_in_texts(shell).size();
    ASSERT_EQ(call("sign_in_kelo"), Reply(nullptr)) << c.name;
    ASSERT_TRUE(shell.wait_until([&](const auto& events) {
      return sign_in_count(events) == before + c.events.size();
    })) << c.name;
    const auto texts = sign_in_texts(shell);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(before), texts.end()),
              c.events)
        << c.name;
  }
  // Each sign-in pinned the panel to the corner and put it back; success brought it forward.
  const auto ops = shell.panel_operations();
  // Five operations for the success and four for each of the three failures, which have no `show`:
  // 5 + 3 * 4 = 17.
  ASSERT_EQ(ops.size(), 17u);
  EXPECT_EQ(
      std::vector<std::string>(ops.begin(), ops.begin() + 5),
      (std::vector<std::string>{"move 1496 24", "above on", "show", "move 700 300", "above off"}));
  EXPECT_EQ(fake.calls_of("signin").at(0), (std::vector<std::string>{"signin", "--no-browser"}));
}

TEST_F(SupervisorTest, CancelEndsTheSignInWhichThenReportsAndUnpins) {
  // The standard-error line is written before the code, so it is in the pipe by the time the
  // code's event is seen and the cancel cannot outrun it.
  fake.scenario({{"signin",
                  {{"steps", {{{"err", "[kelo] waiting"}}, {{"json", {{"userCode", "C"}}}}}},
                   {"exit", "stay"}}}});
  ASSERT_EQ(call("sign_in_kelo"), Reply(nullptr));
  ASSERT_TRUE(shell.wait_for_events("kelo://signin", 1));
  EXPECT_EQ(call("cancel_sign_in"), Reply(nullptr));
  ASSERT_TRUE(shell.wait_for_events("kelo://signin", 3));
  EXPECT_EQ(sign_in_texts(shell),
            (std::vector<std::string>{R"({"userCode":"C"})", R"({"error":"waiting"})",
                                      R"({"done":true})"}));
  // No geometry was set in this test, so there is no move to make or undo.
  EXPECT_EQ(shell.panel_operations(), (std::vector<std::string>{"above on", "above off"}));
  EXPECT_EQ(call("cancel_sign_in"), Reply(nullptr));  // nothing left to cancel
}

TEST_F(SupervisorTest, ASecondSignInEndsTheFirstAndStaysCancellable) {
  fake.scenario({{"signin", {{"steps", {{{"json", {{"userCode", "C"}}}}}}, {"exit", "stay"}}}});
  ASSERT_EQ(call("sign_in_kelo"), Reply(nullptr));
  ASSERT_TRUE(shell.wait_for_events("kelo://signin", 1));
  // Each sign-in yields three events: code, error, done. Four are in once the first has ended and
  // the second has shown its code; the cancel adds the last two, making six.
  ASSERT_EQ(call("sign_in_kelo"), Reply(nullptr));
  // The first reader reports its end: an error, then done.
  ASSERT_TRUE(shell.wait_until([](const auto& events) { return sign_in_count(events) >= 4; }));
  // The first reader's end must not forget the second sign-in: cancelling still ends it.
  EXPECT_EQ(call("cancel_sign_in"), Reply(nullptr));
  ASSERT_TRUE(shell.wait_until([](const auto& events) { return sign_in_count(events) == 6; }));
  std::size_t done = 0;
  for (const auto& text : sign_in_texts(shell)) done += text == R"({"done":true})";
  EXPECT_EQ(done, 2u);
}

TEST_F(SupervisorTest, SignInWithoutTheRuntimeSaysSo) {
  // Moved aside, not removed: Windows keeps a program's file from being removed while any process
  // runs it, and other tests' workers may run the same Node.
  const auto node = fake.resources() / "runtime" / ("node" + std::string(program_suffix));
  std::filesystem::rename(node, node.parent_path() / "moved-aside");
  EXPECT_EQ(call("sign_in_kelo"),
            Reply(std::unexpected("The bundled Node runtime is missing. Reinstall Kelo.")));
  EXPECT_TRUE(shell.panel_operations().empty());
}

}  // namespace
}  // namespace kelo::worker
