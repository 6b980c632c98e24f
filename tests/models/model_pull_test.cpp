#include <gtest/gtest.h>

#include <fstream>

#include "common/temp_folder.hpp"
#include "models/loopback_server.hpp"
#include "models/model_pull.hpp"
#include "models/models_harness.hpp"
#include "support/text.hpp"

namespace kelo::models {
namespace {

using test::LoopbackServer;
using test::ModelsHarness;

TEST(PullModel, TheRunnerAddressDropsTrailingSlashesAndV1) {
  const char* base = "http://127.0.0.1:11434";
  // Slashes and "/v1" are cut again and again until neither is left at the end, so "/v1/v1//"
  // comes down to the bare address. In the last check "v1x" is a longer segment that merely begins
  // with v1, so it stays.
  for (const std::string& endpoint :
       {std::string(base), std::string(base) + "/", std::string(base) + "/v1",
        std::string(base) + "/v1/", std::string(base) + "/v1/v1//"}) {
    EXPECT_EQ(runner_pull_address(endpoint), std::string(base) + "/api/pull") << endpoint;
  }
  EXPECT_EQ(runner_pull_address("http://h/api/v1x"), "http://h/api/v1x/api/pull");
}

TEST(PullModel, ProgressRecordsCopyOnlyPlainNonNegativeCounts) {
  struct Case {
    const char* line;
    const char* record;
  };
  // A count is copied only when the parser sees an unsigned integer, up to
  // 18,446,744,073,709,551,615. 1.5e9 and 100.0 are floating-point to it although their values are
  // whole, -1 and -0 carry a sign, and "40" is a string; all of these become null. A status that
  // isn't a string becomes empty, and even a line that isn't an object yields a record.
  const Case cases[] = {
      {R"({"status":"pulling manifest"})",
       R"({"model":"m","status":"pulling manifest","total":null,"completed":null,"done":false})"},
      {R"({"status":"pulling x","digest":"x","total":2142590208,"completed":241970})",
       R"({"model":"m","status":"pulling x","total":2142590208,"completed":241970,"done":false})"},
      {R"({"status":7,"total":1.5e9,"completed":-1})",
       R"({"model":"m","status":"","total":null,"completed":null,"done":false})"},
      {R"({"total":100.0,"completed":-0,"error":5})",
       R"({"model":"m","status":"","total":null,"completed":null,"done":false})"},
      {R"({"total":18446744073709551615,"completed":"40"})",
       R"({"model":"m","status":"","total":18446744073709551615,"completed":null,"done":false})"},
      {R"([1,2])", R"({"model":"m","status":"","total":null,"completed":null,"done":false})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compact(pull_progress("m", Json::parse(c.line))), c.record) << c.line;
  }
}

// Gives one string per line, the form in which a "lines" route takes its stream.
std::vector<std::string> lines_of(const std::filesystem::path& file) {
  const auto content = test::read_file(file);
  std::vector<std::string> lines;
  for (const auto line : text::lines(content)) lines.emplace_back(line);
  return lines;
}

// Every `kelo://pull` record for `model`, as emitted, once its final record has arrived.
std::vector<std::string> pull_events(const test::RecordingShell& shell, const std::string& model) {
  // Waiting for the final record first means the list collected below is complete. The wait is
  // checked with EXPECT, so after 20 seconds without one the records that did arrive are still
  // returned and compared.
  const bool ended = shell.wait_until(
      [&](const std::vector<test::RecordedEvent>& events) {
        for (const auto& event : events) {
          if (event.name == "kelo://pull" && event.payload["model"] == model &&
              event.payload["done"] == true) {
            return true;
          }
        }
        return false;
      },
      std::chrono::seconds(20));
  EXPECT_TRUE(ended) << "no final record for " << model;
  std::vector<std::string> texts;
  for (const auto& event : shell.events_named("kelo://pull")) {
    // The text is kept rather than the parsed payload, so the comparisons also pin the order of
    // the keys and the form of the numbers.
    if (event.payload["model"] == model) texts.push_back(event.text);
  }
  return texts;
}

// The counts are passed as JSON text and go in without quotes: "null" or "100".
std::string progress(const std::string& model, const std::string& status,
                     const char* total = "null", const char* completed = "null") {
  return R"({"model":")" + model + R"(","status":")" + status + R"(","total":)" + total +
         R"(,"completed":)" + completed + R"(,"done":false})";
}

// `error` is JSON text too, either null or a string that brings its own quotes, as in
// R"("stopped")".
std::string final_record(const std::string& model, const char* error = "null") {
  return R"({"model":")" + model + R"(","done":true,"error":)" + error + "}";
}

// One server plays several runners, each under its own path prefix, so the runtime id given to
// pull_model chooses the behaviour that is tested.
struct PullRunner {
  PullRunner()
      : runner({
            {"/docs/api/pull", {{"lines", lines_of(ollama / "pull-stream.jsonl")}}},
            {"/error/api/pull", {{"lines", lines_of(ollama / "stream-error.jsonl")}}},
            {"/odd/api/pull",
             {{"lines",
               {"", "not json", R"({"status":"a","total":1.5e9,"completed":-1})",
                R"({"status":"b","total":100,"completed":40})", R"({"error":"stopped"})",
                R"({"status":"after the error"})"}}}},
            {"/bad-utf8/api/pull",
             {{"lines",
               {Json{{"status", "ok"}}.dump(),
                {{"base64", "eyJzdGF0dXMiOiLA"}},
                R"({"status":"never read"})"}}}},
            {"/p[1-3]{a,b}/api/pull", {{"lines", {R"({"status":"once"})"}}}},
            {"/broken/api/pull", {{"status", 500}, {"body", ""}}},
            {"/failing/api/pull",
             {{"status", 404},
              {"lines", {R"({"error":"pull model manifest: file does not exist"})"}}}},
        }),
        models(runner.base()) {
    // The endpoints contain the server's port, which is known only once `runner` exists, so the
    // worker's record is filled in here.
    const auto& base = runner.base();
    // The second "ollama" leads to the odd stream, so taking the wrong entry would show in the
    // events. "claude", "nulled" and "option" have no endpoint that can be used: it is missing,
    // null, or starts with dashes, which curl would read as an option. The trailing "/" and "/v1"
    // on others have to be cut before the pull path is added.
    models.worker.set_record(OrderedJson{
        {"state", "running"},
        {"runtimes",
         {{{"id", "ollama"}, {"displayName", "Ollama"}, {"endpoint", base + "/docs/v1/"}},
          {{"id", "ollama"}, {"displayName", "second of the same id"}, {"endpoint", base + "/odd"}},
          {{"id", "err"}, {"endpoint", base + "/error"}},
          {{"id", "odd"}, {"endpoint", base + "/odd/"}},
          {{"id", "bytes"}, {"endpoint", base + "/bad-utf8"}},
          {{"id", "failing"}, {"endpoint", base + "/failing"}},
          {{"id", "pattern"}, {"endpoint", base + "/p[1-3]{a,b}"}},
          {{"id", "away"}, {"displayName", "Ollama"}, {"endpoint", "http://127.0.0.1:9"}},
          {{"id", "broken"}, {"displayName", "Ollama"}, {"endpoint", base + "/broken"}},
          {{"id", "unnamed"}, {"endpoint", base + "/broken/v1"}},
          {{"id", "claude"}, {"displayName", "Claude Code"}},
          {{"id", "nulled"}, {"endpoint", nullptr}},
          {{"id", "option"}, {"endpoint", "--output=/tmp/x"}}}}});
  }

  // Declared first because members are built in this order: the routes read files from this
  // folder, and `models` needs the address of `runner`.
  std::filesystem::path ollama = test::conformance() / "ollama";
  LoopbackServer runner;
  ModelsHarness models;
};

TEST(PullModel, RelaysTheRunnersDocumentedStreamAndEndsOnce) {
  PullRunner fixture;
  auto& models = fixture.models;
  // A null answer only says that the tool was started; how the pull ends arrives later, as an
  // event.
  EXPECT_EQ(models.call("pull_model", {{"runtime", "ollama"}, {"model", "llama3.1:8b"}}), nullptr);
  EXPECT_EQ(pull_events(models.shell, "llama3.1:8b"),
            (std::vector<std::string>{
                progress("llama3.1:8b", "pulling manifest"),
                progress("llama3.1:8b", "pulling digestname", "2142590208", "241970"),
                progress("llama3.1:8b", "verifying sha256 digest"),
                progress("llama3.1:8b", "writing manifest"),
                progress("llama3.1:8b", "removing any unused layers"),
                progress("llama3.1:8b", "success"),
                final_record("llama3.1:8b"),
            }));
  // The first runtime of that id was asked, with the documented body.
  EXPECT_TRUE(fixture.runner.wait_for_record(
      {{"method", "POST"}, {"url", "/docs/api/pull"}, {"body", R"({"model":"llama3.1:8b"})"}}));
}

TEST(PullModel, AnErrorLineEndsTheReadingAndIsTheOutcome) {
  PullRunner fixture;
  auto& models = fixture.models;
  // Several pulls at once, told apart by their model.
  EXPECT_EQ(models.call("pull_model", {{"runtime", "err"}, {"model", "gemma4"}}), nullptr);
  EXPECT_EQ(models.call("pull_model", {{"runtime", "odd"}, {"model", "hf.co/o/r:Q4_K_M"}}),
            nullptr);
  EXPECT_EQ(models.call("pull_model", {{"runtime", "failing"}, {"model", "nope:1b"}}), nullptr);
  EXPECT_EQ(models.call("pull_model", {{"runtime", "bytes"}, {"model", "bytes:1b"}}), nullptr);

  // The lines before the error in this stream have no status text, so each of the four becomes the
  // same record with an empty one.
  const auto generate_line = progress("gemma4", "");
  EXPECT_EQ(pull_events(models.shell, "gemma4"),
            (std::vector<std::string>{
                generate_line, generate_line, generate_line, generate_line,
                final_record("gemma4", R"("an error was encountered while running the model")")}));
  // The empty line and "not json" leave no record and don't stop the reading. The error line does:
  // the status that follows it is not relayed.
  EXPECT_EQ(pull_events(models.shell, "hf.co/o/r:Q4_K_M"),
            (std::vector<std::string>{progress("hf.co/o/r:Q4_K_M", "a"),
                                      progress("hf.co/o/r:Q4_K_M", "b", "100", "40"),
                                      final_record("hf.co/o/r:Q4_K_M", R"("stopped")")}));
  // An error status before the stream: curl without --fail still prints the runner's line.
  EXPECT_EQ(pull_events(models.shell, "nope:1b"),
            (std::vector<std::string>{
                final_record("nope:1b", R"("pull model manifest: file does not exist")")}));
  // A line that is not UTF-8 ends the reading like a read error.
  EXPECT_EQ(pull_events(models.shell, "bytes:1b"),
            (std::vector<std::string>{progress("bytes:1b", "ok"), final_record("bytes:1b")}));
}

TEST(PullModel, ARunnerThatFailsWithoutAWordEndsInASentenceNamingIt) {
  PullRunner fixture;
  auto& models = fixture.models;
  // The last two pulls meet the same failing route and differ in the runtime's entry: "unnamed"
  // has no displayName, so its id has to serve in the sentence.
  EXPECT_EQ(models.call("pull_model", {{"runtime", "away"}, {"model", "away:1b"}}), nullptr);
  EXPECT_EQ(models.call("pull_model", {{"runtime", "broken"}, {"model", "broken:1b"}}), nullptr);
  EXPECT_EQ(models.call("pull_model", {{"runtime", "unnamed"}, {"model", "unnamed:1b"}}), nullptr);
  // Nothing listens on the closed port.
  EXPECT_EQ(pull_events(models.shell, "away:1b"),
            (std::vector<std::string>{
                final_record("away:1b", R"("Couldn't reach Ollama. Is it running?")")}));
  // An error status with an empty body: the tool's reason, under the runner's name (or its id).
  EXPECT_EQ(pull_events(models.shell, "broken:1b"),
            (std::vector<std::string>{final_record(
                "broken:1b",
                R"("Ollama answered with an error: The requested URL returned error: 500")")}));
  EXPECT_EQ(pull_events(models.shell, "unnamed:1b"),
            (std::vector<std::string>{final_record(
                "unnamed:1b",
                R"("unnamed answered with an error: The requested URL returned error: 500")")}));
}

TEST(PullModel, ToolFailuresReadAsSentences) {
  using platform::ExitStatus;
  struct Case {
    ExitStatus status;
    const char* err;
    std::optional<std::string> sentence;
  };
  // ExitStatus holds an exit code or a signal, with empty braces for the absent one. Codes 6 (host
  // not resolved) and 28 (timed out) read as not reached, 22 is an HTTP error status, and 56 is a
  // transfer that broke off. The reason is the text after "curl: (56) ", without the other lines
  // and the newline. A killed tool may leave no text, so the signal is named instead.
  const Case cases[] = {
      {ExitStatus{0, {}}, "", std::nullopt},
      {ExitStatus{6, {}}, "curl: (6) Could not resolve host: box\n",
       "Couldn't reach Ollama. Is it running?"},
      {ExitStatus{28, {}}, "", "Couldn't reach Ollama. Is it running?"},
      {ExitStatus{22, {}}, "curl: (22) The requested URL returned error: 503\n",
       "Ollama answered with an error: The requested URL returned error: 503"},
      {ExitStatus{56, {}}, "noise\ncurl: (56) Recv failure: Connection reset by peer\n",
       "The download from Ollama stopped: Recv failure: Connection reset by peer"},
      {ExitStatus{{}, 9}, "", "The download from Ollama stopped: signal: 9 (SIGKILL)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tool_failure("Ollama", c.status, c.err), c.sentence) << c.err;
  }
}

// Whether the process `pid` is gone (reaped: no /proc entry, or a zombie no longer running).
bool process_gone(std::uint32_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The stat line reads "pid (name) state ...", and the name may itself contain parentheses or
  // spaces, so the last ")" is the one to find. The state stands two characters on: in "12 (curl)
  // Z" the parenthesis is at 8 and the Z at 10.
  const auto close = all.rfind(')');
  // The length check keeps that index inside the text; a line cut short counts as not gone.
  return close != std::string::npos && all.size() > close + 2 && all[close + 2] == 'Z';
}

TEST(PullModel, CancelEndsTheDownloadToolAndSendsOneFinalRecord) {
  // "hold" keeps the response open after its one line, so this pull doesn't end until the client
  // leaves.
  LoopbackServer runner(
      Json{{"/slow/api/pull", {{"lines", {R"({"status":"pulling manifest"})"}}, {"hold", true}}}});
  ModelsHarness models(runner.base());
  models.worker.set_record(OrderedJson{
      {"runtimes",
       {{{"id", "ollama"}, {"displayName", "Ollama"}, {"endpoint", runner.base() + "/slow"}}}}});
  // Nothing has been started yet, so a valid name finds no pull. The next call shows that a name
  // breaking the rule gets its own sentence instead.
  EXPECT_EQ(models.call("cancel_pull", {{"model", "big:70b"}}),
            std::unexpected("That model isn't downloading."));
  EXPECT_EQ(models.call("cancel_pull", {{"model", "big 70b"}}),
            std::unexpected("That isn't a model name."));
  ASSERT_EQ(models.call("pull_model", {{"runtime", "ollama"}, {"model", "big:70b"}}), nullptr);
  // The first progress event proves that curl is running and its output is being read, so the
  // search through /proc below can't come too early.
  ASSERT_TRUE(models.shell.wait_for_events("kelo://pull", 1));
  ASSERT_TRUE(runner.wait_for_record(
      {{"method", "POST"}, {"url", "/slow/api/pull"}, {"body", R"({"model":"big:70b"})"}}));
  // The tool is curl, a child of this test, until the cancel.
  std::optional<std::uint32_t> curl;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    // The address picks out this pull, and the start of the command line leaves out any other
    // process that mentions it. Entries of /proc that aren't processes give an empty text and fail
    // both tests, so the number conversion below sees only process ids.
    if (all.find("/slow/api/pull") != std::string::npos && all.starts_with("curl")) {
      curl = static_cast<std::uint32_t>(std::stoul(entry.path().filename().string()));
    }
  }
  ASSERT_TRUE(curl);
  EXPECT_FALSE(process_gone(*curl));

  EXPECT_EQ(models.call("cancel_pull", {{"model", "big:70b"}}), nullptr);
  EXPECT_EQ(pull_events(models.shell, "big:70b"),
            (std::vector<std::string>{progress("big:70b", "pulling manifest"),
                                      final_record("big:70b", R"("Cancelled.")")}));
  // There is no waiting here: by the time the final record has been seen the tool must already
  // have ended, so the record may only be sent after that.
  EXPECT_TRUE(process_gone(*curl));
  EXPECT_TRUE(runner.wait_for_record({{"closed", "/slow/api/pull"}}));
  // The pull has left: a second cancel finds nothing, and no second final record comes.
  EXPECT_EQ(models.call("cancel_pull", {{"model", "big:70b"}}),
            std::unexpected("That model isn't downloading."));
  // One progress record and one final record.
  EXPECT_EQ(models.shell.events_named("kelo://pull").size(), 2u);
}

TEST(PullModel, AnEndpointThatLooksLikeAPatternIsOneRequest) {
  PullRunner fixture;
  auto& models = fixture.models;
  EXPECT_EQ(models.call("pull_model", {{"runtime", "pattern"}, {"model", "one:1b"}}), nullptr);
  EXPECT_EQ(pull_events(models.shell, "one:1b"),
            (std::vector<std::string>{progress("one:1b", "once"), final_record("one:1b")}));
  std::vector<Json> posts;
  for (const auto& record : fixture.runner.log()) {
    // The log also holds {"closed": url} records, which have no method and aren't requests.
    if (record.contains("method")) posts.push_back(record["url"]);
  }
  // Read as a pattern, the address would have become six requests, from /p1a/api/pull to
  // /p3b/api/pull. Here the brackets arrive as they were written.
  EXPECT_EQ(posts, std::vector<Json>{"/p[1-3]{a,b}/api/pull"});
}

TEST(PullModel, RefusesWhatItCannotStart) {
  PullRunner fixture;
  auto& models = fixture.models;
  struct Failure {
    Json args;
    const char* sentence;
  };
  // The model name and the runtime are checked before anything starts. "lmstudio" isn't in the
  // record, and "Ollama" is a display name: ids are compared with their case. The last two fail on
  // the arguments themselves, a missing key and a number where a string belongs.
  const Failure failures[] = {
      {{{"runtime", "ollama"}, {"model", "bad name"}}, "That isn't a model name."},
      {{{"runtime", "ollama"}, {"model", "a..b"}}, "That isn't a model name."},
      {{{"runtime", "lmstudio"}, {"model", "llama3.1:8b"}}, "That runtime isn't on this machine."},
      {{{"runtime", "claude"}, {"model", "llama3.1:8b"}}, "That runtime isn't on this machine."},
      {{{"runtime", "nulled"}, {"model", "llama3.1:8b"}}, "That runtime isn't on this machine."},
      {{{"runtime", "option"}, {"model", "llama3.1:8b"}}, "That runtime isn't on this machine."},
      {{{"runtime", "Ollama"}, {"model", "llama3.1:8b"}}, "That runtime isn't on this machine."},
      {{{"model", "llama3.1:8b"}},
       "invalid args `runtime` for command `pull_model`: command pull_model missing required key "
       "runtime"},
      {{{"runtime", "ollama"}, {"model", 3}},
       "invalid args `model` for command `pull_model`: invalid type: integer `3`, expected a "
       "string"},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(models.call("pull_model", f.args), std::unexpected(f.sentence)) << f.args.dump();
  }
  // Starting the tool fails before any address is contacted, so the endpoint needn't exist. The
  // failure is the command's own answer.
  ModelsHarness no_curl(fixture.runner.base(), "/nonexistent/curl");
  no_curl.worker.set_record(
      OrderedJson{{"runtimes", {{{"id", "ollama"}, {"endpoint", "http://x"}}}}});
  EXPECT_EQ(no_curl.call("pull_model", {{"runtime", "ollama"}, {"model", "llama3.1:8b"}}),
            std::unexpected("Couldn't start the download: No such file or directory (os error 2)"));
  // A refused pull leaves no trace: no event that would show a download, and no request to the
  // runner.
  EXPECT_TRUE(models.shell.events_named("kelo://pull").empty());
  EXPECT_TRUE(fixture.runner.log().empty());
}

TEST(PullModel, DroppingThePullEndsTheDownloadTool) {
  LoopbackServer runner(
      Json{{"/slow/api/pull", {{"lines", {R"({"status":"pulling manifest"})"}}, {"hold", true}}}});
  // Held by pointer so that the harness can be destroyed in mid-pull while the server lives on to
  // record what it sees.
  auto models = std::make_unique<ModelsHarness>(runner.base());
  models->worker.set_record(
      OrderedJson{{"runtimes", {{{"id", "ollama"}, {"endpoint", runner.base() + "/slow"}}}}});
  ASSERT_EQ(models->call("pull_model", {{"runtime", "ollama"}, {"model", "big:70b"}}), nullptr);
  ASSERT_TRUE(models->shell.wait_for_events("kelo://pull", 1));
  // The program ends: its runtime goes, and the pull's task with it. The runner sees curl leave.
  EXPECT_EQ(models->shell.events_named("kelo://pull").size(), 1u);
  models.reset();
  // The server holds the response open, so this record appears only if curl itself went away.
  EXPECT_TRUE(runner.wait_for_record({{"closed", "/slow/api/pull"}}));
}

}  // namespace
}  // namespace kelo::models
