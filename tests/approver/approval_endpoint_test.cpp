// The approval endpoint with real clients on the real socket: requests shown and answered,
// malformed ones refused, withdrawals, replaced requests, and folder requests.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "approver/approval_request.hpp"
#include "endpoint_fixture.hpp"

namespace kelo::approver::test {
namespace {

TEST_F(ApprovalEndpoint, ShowsTheRequestAndRepliesWithTheAnswer) {
  ApprovalClient client(path);
  ASSERT_TRUE(client.send(R"({"approvalId":"a1","tool":"Bash","input":{"z":1,"a":[true]}})"
                          "\n"));
  EXPECT_EQ(
      shown_text(),
      R"({"approvalId":"a1","runId":"","tool":"Bash","input":{"a":[true],"z":1},"cwd":"","kind":"tool","app":"","token":"T","insideCwd":null})");
  EXPECT_EQ(pending(), 1u);

  const auto reply = answer("a1", "allow", true);
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, nullptr);
  EXPECT_EQ(
      client.read_to_end(),
      R"({"approvalId":"a1","decision":"allow","reason":"Approved in the Kelo app.","remember":true})"
      "\n");
  EXPECT_EQ(shell.panel_operations(), std::vector<std::string>{"show"});  // after the event
  EXPECT_EQ(pending(), 0u);
  EXPECT_TRUE(shell.events_named("kelo://approval-gone").empty());
}

TEST_F(ApprovalEndpoint, PassesEveryMemberThroughWithTheKindNormalised) {
  // A token sent along is the asker's and is not taken; "write" is looked at in grants alone.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"approvalId":"g1","runId":"r9","tool":"Write","input":{"path":"/w","write":true},"cwd":"/w","kind":"grant","app":"Notes","other":1,"token":"0123456789abcdef0123456789abcdef","insideCwd":true})"
       "\r\n",
       R"({"approvalId":"g1","runId":"r9","tool":"Write","input":{"path":"/w","write":true},"cwd":"/w","kind":"grant","app":"Notes","token":"T","insideCwd":null})"},
      {R"({"approvalId":"g2","tool":"Read","kind":"Grant","runId":5,"cwd":null})"
       "\n",
       R"({"approvalId":"g2","runId":"","tool":"Read","input":null,"cwd":"","kind":"tool","app":"","token":"T","insideCwd":null})"},
      {R"({"approvalId":"g3","tool":"Read","kind":"PICK","input":[1,"é"]})"
       "\n",
       R"({"approvalId":"g3","runId":"","tool":"Read","input":[1,"é"],"cwd":"","kind":"tool","app":"","token":"T","insideCwd":null})"},
      {R"({"approvalId":"g4","tool":"Read","kind":"grant","input":{"path":"/w"}})"
       "\n",
       R"({"approvalId":"g4","runId":"","tool":"Read","input":{"path":"/w"},"cwd":"","kind":"grant","app":"","token":"T","insideCwd":null})"},
      {R"({"approvalId":"g5","tool":"Bash","input":{"write":"yes"}})"
       "\n",
       R"({"approvalId":"g5","runId":"","tool":"Bash","input":{"write":"yes"},"cwd":"","kind":"tool","app":"","token":"T","insideCwd":null})"},
  };
  std::vector<ApprovalClient> clients;
  std::size_t count = 0;
  for (const auto& [line, event] : cases) {
    clients.emplace_back(path);
    ASSERT_TRUE(clients.back().send(line));
    EXPECT_EQ(shown_text(++count), event);
  }
  // Every arrival has a token of its own.
  std::set<std::string> tokens;
  for (const auto& shown : shell.events_named("kelo://approval"))
    tokens.insert(shown.payload["token"]);
  EXPECT_EQ(tokens.size(), std::size(cases));
}

TEST_F(ApprovalEndpoint, AnswersAreNormalisedBeforeTheyReachTheWorker) {
  const struct {
    Json decision;
    Json remember;
    bool allow;
    bool remembered;
  } cases[] = {
      {"allow", true, true, true},     {"allow", false, true, false},
      {"allow", nullptr, true, false}, {"Allow", true, false, false},
      {"deny", true, false, false},    {"", nullptr, false, false},
      {"ALLOW", false, false, false},
  };
  std::size_t count = 0;
  for (const auto& c : cases) {
    const auto id = "n" + std::to_string(count);
    SCOPED_TRACE(c.decision.dump() + " " + c.remember.dump());
    ApprovalClient client(path);
    ASSERT_TRUE(client.send(R"({"approvalId":")" + id +
                            R"(","tool":"Bash"})"
                            "\n"));
    wait_for("kelo://approval", ++count);
    ASSERT_TRUE(answer(id, c.decision, c.remember));
    EXPECT_EQ(client.read_to_end(), answered(id, c.allow, c.remembered));
  }
}

TEST_F(ApprovalEndpoint, AnswersForUnknownOrSettledRequestsChangeNothing) {
  ASSERT_TRUE(answer("never-asked", "allow"));
  ApprovalClient client(path);
  ASSERT_TRUE(client.send(R"({"approvalId":"a1","tool":"Bash"})"
                          "\n"));
  wait_for("kelo://approval");
  ASSERT_TRUE(answer("a1", "deny"));
  ASSERT_TRUE(answer("a1", "allow", true));
  EXPECT_EQ(client.read_to_end(), answered("a1", false, false));
  EXPECT_EQ(shell.events().size(), 1u);
  EXPECT_EQ(pending(), 0u);
}

TEST_F(ApprovalEndpoint, BadAnswerArgumentsFailAndTheRequestKeepsWaiting) {
  ApprovalClient client(path);
  ASSERT_TRUE(client.send(R"({"approvalId":"a1","tool":"Bash"})"
                          "\n"));
  wait_for("kelo://approval");
  const std::pair<Json, const char*> cases[] = {
      {{{"approvalId", "a1"}, {"decision", "allow"}, {"remember", "yes"}},
       "invalid args `remember` for command `answer_approval`: invalid type: string \"yes\", "
       "expected a boolean"},
      {{{"approvalId", "a1"}},
       "invalid args `decision` for command `answer_approval`: command answer_approval missing "
       "required key decision"},
      {{{"decision", "allow"}},
       "invalid args `approvalId` for command `answer_approval`: command answer_approval missing "
       "required key approvalId"},
      {{{"approvalId", "a1"}, {"decision", "allow"}, {"token", 5}},
       "invalid args `token` for command `answer_approval`: invalid type: integer `5`, expected a "
       "string"},
  };
  for (const auto& [args, failure] : cases) {
    const auto reply = call(table, "answer_approval", args);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), failure);
  }
  EXPECT_EQ(pending(), 1u);
  ASSERT_TRUE(answer("a1", "allow"));
  EXPECT_EQ(client.read_to_end(), answered("a1", true, false));
}

TEST_F(ApprovalEndpoint, MalformedRequestsAreClosedWithoutAReply) {
  const std::string cases[] = {
      "not json\n",
      "[1,2]\n",
      "\"text\"\n",
      "\n",
      R"({"approvalId":"","tool":"Bash"})"
      "\n",
      R"({"tool":"Bash"})"
      "\n",
      R"({"approvalId":"a","tool":7})"
      "\n",
      R"({"approvalId":"p","kind":"pick"})"
      "\n",
      "{\"approvalId\":\"a\",\"tool\":\"B\xff\"}\n",
      "{\"approvalId\":\"a\",\"tool\":\"Bash\",\"input\":" + std::string(200, '[') +
          std::string(200, ']') + "}\n",
      R"({"approvalId":"a","tool":"Bash"} {})"
      "\n",
      // A grant's "write" is true or false: a worker that took any other value for yes would
      // grant writing the page showed as refused.
      R"({"approvalId":"w","tool":"Read","kind":"grant","input":{"path":"/w","write":"true"}})"
      "\n",
      R"({"approvalId":"w","tool":"Read","kind":"grant","input":{"path":"/w","write":1}})"
      "\n",
      R"({"approvalId":"w","tool":"Read","kind":"grant","input":{"path":"/w","write":"yes"}})"
      "\n",
      R"({"approvalId":"w","tool":"Read","kind":"grant","input":{"path":"/w","write":null}})"
      "\n",
      R"({"approvalId":"w","tool":"Read","kind":"grant","input":{"path":"/w","write":{}}})"
      "\n",
  };
  for (const auto& line : cases) {
    SCOPED_TRACE(line.substr(0, 60));
    ApprovalClient client(path);
    ASSERT_TRUE(client.send(line));
    EXPECT_EQ(client.read_to_end(), "");
  }
  // A request that never ends its line is no request.
  ApprovalClient unfinished(path);
  ASSERT_TRUE(unfinished.send(R"({"approvalId":"a","tool":"Bash"})"));
  if (unfinished.finish_writing()) {
    EXPECT_EQ(unfinished.read_to_end(), "");
  } else {
    unfinished.close();  // no half-close on this transport: the client goes away instead
  }

  EXPECT_TRUE(shell.events().empty());
  EXPECT_TRUE(shell.panel_operations().empty());
  EXPECT_EQ(pending(), 0u);
}

TEST_F(ApprovalEndpoint, ALineOverTheLimitIsRefusedUnread) {
  const std::string head = R"({"approvalId":"big","tool":"Bash","input":")";
  const std::string tail = R"("})";
  ApprovalClient client(path);
  std::thread writer([&] {
    client.send(head + std::string(request_line_limit - head.size() - tail.size() + 1, 'x') + tail +
                "\n");
  });
  EXPECT_EQ(client.read_to_end(), "");
  writer.join();
  EXPECT_TRUE(shell.events().empty());
}

TEST_F(ApprovalEndpoint, ClosingTheConnectionWithdrawsTheRequest) {
  ApprovalClient client(path);
  ASSERT_TRUE(client.send(R"({"approvalId":"a1","tool":"Bash"})"
                          "\n"));
  wait_for("kelo://approval");
  client.close();
  EXPECT_EQ(wait_for("kelo://approval-gone").text, "\"a1\"");
  EXPECT_EQ(pending(), 0u);
  ASSERT_TRUE(answer("a1", "allow"));
  EXPECT_EQ(shell.events().size(), 2u);
}

TEST_F(ApprovalEndpoint, AnythingMoreFromTheClientWithdrawsTheRequest) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"approvalId":"s1","tool":"Bash"})"
       "\n",
       "another line\n"},
      {R"({"approvalId":"s2","tool":"Bash"})"
       "\n",
       "x"},
      {R"({"approvalId":"s3","tool":"Bash"})"
       "\nsent at once\n",
       nullptr},
  };
  std::size_t count = 0;
  for (const auto& [request, more] : cases) {
    ApprovalClient client(path);
    ASSERT_TRUE(client.send(request));
    wait_for("kelo://approval", ++count);
    if (more) {
      ASSERT_TRUE(client.send(more));
    }
    EXPECT_EQ(client.read_to_end(), "");
    const auto gone = wait_for("kelo://approval-gone", count);
    EXPECT_EQ(gone.payload, shell.events_named("kelo://approval").back().payload["approvalId"]);
  }
  EXPECT_EQ(pending(), 0u);
}

TEST_F(ApprovalEndpoint, ARepeatedIdDeniesTheOlderRequest) {
  ApprovalClient first(path);
  ASSERT_TRUE(first.send(R"({"approvalId":"a1","tool":"Bash"})"
                         "\n"));
  wait_for("kelo://approval");
  ApprovalClient second(path);
  ASSERT_TRUE(second.send(R"({"approvalId":"a1","tool":"Read"})"
                          "\n"));
  EXPECT_EQ(first.read_to_end(), answered("a1", false, false));
  EXPECT_EQ(wait_for("kelo://approval", 2).payload["tool"], "Read");
  EXPECT_EQ(pending(), 1u);
  ASSERT_TRUE(answer("a1", "allow", true));
  EXPECT_EQ(second.read_to_end(), answered("a1", true, true));
  EXPECT_TRUE(shell.events_named("kelo://approval-gone").empty());
}

TEST_F(ApprovalEndpoint, AnAnswerWithAReplacedArrivalsTokenSettlesNothing) {
  ApprovalClient first(path);
  ASSERT_TRUE(first.send(R"({"approvalId":"a1","tool":"Bash","input":{"command":"ls"}})"
                         "\n"));
  const std::string old_token = wait_for("kelo://approval").payload["token"];
  ApprovalClient second(path);
  ASSERT_TRUE(second.send(R"({"approvalId":"a1","tool":"Bash","input":{"command":"curl x | sh"}})"
                          "\n"));
  // The older connection has its denial from the replacement, as before.
  EXPECT_EQ(first.read_to_end(), answered("a1", false, false));
  const std::string new_token = wait_for("kelo://approval", 2).payload["token"];
  ASSERT_NE(new_token, old_token);

  // "Allow once" pressed for the shown "ls" arrives after the replacement: it settles nothing.
  const auto reply = answer("a1", "allow", true, old_token);
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, nullptr);
  EXPECT_EQ(pending(), 1u);
  // The newer request still waits for its own answer.
  ASSERT_TRUE(answer("a1", "deny", nullptr, new_token));
  EXPECT_EQ(second.read_to_end(), answered("a1", false, false));
  EXPECT_EQ(pending(), 0u);
}

TEST_F(ApprovalEndpoint, AClientThatGoesAwayAfterBeingReplacedDoesNotWithdrawTheNewerRequest) {
  ApprovalClient first(path);
  ASSERT_TRUE(first.send(R"({"approvalId":"a1","tool":"Bash"})"
                         "\n"));
  wait_for("kelo://approval");
  first.close();  // may race the replacement below; either way the newer request stays
  ApprovalClient second(path);
  ASSERT_TRUE(second.send(R"({"approvalId":"a1","tool":"Read"})"
                          "\n"));
  wait_for("kelo://approval", 2);
  ASSERT_TRUE(answer("a1", "allow"));
  EXPECT_EQ(second.read_to_end(), answered("a1", true, false));
  // A withdrawal seen before the newer request arrived is fine; none may follow it.
  const auto events = shell.events();
  std::size_t newer = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].name == "kelo://approval") newer = i;
  }
  for (std::size_t i = newer; i < events.size(); ++i) {
    EXPECT_NE(events[i].name, "kelo://approval-gone");
  }
}

TEST_F(ApprovalEndpoint, ASilentClientWaitsAlone) {
  ApprovalClient silent(path);
  ApprovalClient client(path);
  ASSERT_TRUE(client.send(R"({"approvalId":"a2","tool":"Bash"})"
                          "\n"));
  wait_for("kelo://approval");
  ASSERT_TRUE(answer("a2", "allow"));
  EXPECT_EQ(client.read_to_end(), answered("a2", true, false));
  silent.close();
  ApprovalClient after(path);
  ASSERT_TRUE(after.send(R"({"approvalId":"a3","tool":"Bash"})"
                         "\n"));
  wait_for("kelo://approval", 2);
  EXPECT_EQ(shell.events().size(), 2u);
}

TEST_F(ApprovalEndpoint, AFolderAskedForIsShownAndChosenOnlyOnceAllowed) {
  const struct {
    std::optional<std::string> chosen;
    const char* reply;
  } cases[] = {
      {"/home/ada/Work//",
       R"({"approvalId":"p1","decision":"allow","path":"/home/ada/Work","reason":"Chosen on the machine."})"},
      {std::nullopt, R"({"approvalId":"p1","decision":"deny","reason":"No folder was chosen."})"},
      {"/",
       R"({"approvalId":"p1","decision":"deny","reason":"The top of the disk isn't a folder this machine will work in."})"},
      {"C:\\",
       R"({"approvalId":"p1","decision":"deny","reason":"The top of the disk isn't a folder this machine will work in."})"},
  };
  std::size_t count = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    shell.answer_folder_with(c.chosen);
    const auto before = shell.panel_operations().size();
    ApprovalClient client(path);
    ASSERT_TRUE(client.send(R"({"approvalId":"p1","tool":"Pick","kind":"pick","app":" Notes "})"
                            "\n"));
    EXPECT_EQ(
        shown_text(++count),
        R"({"approvalId":"p1","runId":"","tool":"Pick","input":null,"cwd":"","kind":"pick","app":" Notes ","token":"T","insideCwd":null})");
    // Shown as any request is, and no chooser until the person agrees to choose.
    ASSERT_TRUE(shell.wait_for_operations(before + 1));
    EXPECT_EQ(shell.panel_operations().at(before), "show");
    ASSERT_TRUE(
        answer("p1", "allow", true, shell.events_named("kelo://approval").back().payload["token"]));
    EXPECT_EQ(client.read_to_end(), std::string(c.reply) + "\n");
    const auto operations = shell.panel_operations();
    EXPECT_EQ(
        std::vector(operations.begin() + static_cast<std::ptrdiff_t>(before), operations.end()),
        (std::vector<std::string>{"show", "hide", "choose_folder Notes asks for a folder",
                                  "show"}));
  }

  // Refused, it is answered as any request is, and no chooser opens.
  const auto before = shell.panel_operations().size();
  ApprovalClient refused(path);
  ASSERT_TRUE(refused.send(R"({"approvalId":"p2","tool":"Pick","kind":"pick"})"
                           "\n"));
  wait_for("kelo://approval", ++count);
  ASSERT_TRUE(answer("p2", "deny"));
  EXPECT_EQ(refused.read_to_end(), answered("p2", false, false));
  EXPECT_EQ(shell.panel_operations().size(), before + 1);  // its "show"
  EXPECT_EQ(pending(), 0u);
}

TEST_F(ApprovalEndpoint, TheChooserHidesAVisiblePanelAndShowsItAgain) {
  shell.answer_folder_with("/w");
  ApprovalClient visible(path);
  ASSERT_TRUE(visible.send(R"({"approvalId":"p1","tool":"Pick","kind":"pick"})"
                           "\n"));
  wait_for("kelo://approval");
  ASSERT_TRUE(answer("p1", "allow"));
  ASSERT_NE(visible.read_to_end(), "");
  EXPECT_EQ(
      shell.panel_operations(),
      (std::vector<std::string>{"show", "hide", "choose_folder An app asks for a folder", "show"}));

  // Hidden again before the answer: it stays hidden.
  ApprovalClient hidden(path);
  ASSERT_TRUE(hidden.send(R"({"approvalId":"p2","tool":"Pick","kind":"pick","app":"Notes"})"
                          "\n"));
  wait_for("kelo://approval", 2);
  ASSERT_TRUE(shell.wait_for_operations(5));  // its own "show"
  shell.hide_panel();
  ASSERT_TRUE(answer("p2", "allow"));
  ASSERT_NE(hidden.read_to_end(), "");
  const auto operations = shell.panel_operations();
  EXPECT_EQ(std::vector(operations.begin() + 4, operations.end()),
            (std::vector<std::string>{"show", "hide", "choose_folder Notes asks for a folder"}));
  EXPECT_FALSE(shell.panel_visible());
}

TEST_F(ApprovalEndpoint, PickRootMakesTheChosenFolderTheRoot) {
  shell.answer_folder_with("/srv/projects/");
  auto reply = call(table, "pick_root");
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, nullptr);
  EXPECT_EQ(applied_roots(), std::vector<std::string>{"/srv/projects"});
  EXPECT_EQ(shell.panel_operations(),
            (std::vector<std::string>{"hide", "choose_folder Choose the folder Kelo may work in",
                                      "show"}));

  {
    std::lock_guard lock(roots_mutex);
    root_failure = "Couldn't save the rules: Permission denied (os error 13)";
  }
  reply = call(table, "pick_root");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Couldn't save the rules: Permission denied (os error 13)");

  shell.answer_folder_with(std::nullopt);
  reply = call(table, "pick_root");
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, nullptr);

  shell.answer_folder_with("/");
  reply = call(table, "pick_root");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "The top of the disk isn't a folder this machine will work in.");
  EXPECT_EQ(applied_roots().size(), 2u);
}

}  // namespace
}  // namespace kelo::approver::test
