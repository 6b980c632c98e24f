/*
 * Checks which builds of a model the model_options command offers. The first tests take the parts
 * one at a time: the rule for names, cutting the repository out of a hub name, and turning a file
 * list into labelled and sorted options. The command tests then run against a loopback hub, whose
 * log shows that a runner name is answered without a request while a hub name is read over HTTP.
 * Failures come back as sentences for the user.
 */
#include <gtest/gtest.h>

#include "models/loopback_server.hpp"
#include "models/model_name.hpp"
#include "models/model_options.hpp"
#include "models/models_harness.hpp"

namespace kelo::models {
namespace {

using test::LoopbackServer;
using test::ModelsHarness;

TEST(ModelName, AcceptsPrintableAsciiUpTo200BytesWithoutDotsBackslashOrQuote) {
  struct Case {
    std::string name;
    bool valid;
  };
  // "!" and "~" are the ends of the accepted range, 0x21 to 0x7E, so the space, the tab, 0x7F and
  // both bytes of "é" fall outside it. Single dots pass, two in a row don't. The name with a zero
  // byte is built with its length; without it the string would end at "a", which is valid.
  const Case cases[] = {
      {"llama3.1:8b", true},
      {"hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF:Q4_K_M", true},
      {"a", true},
      {"!~", true},
      {std::string(200, 'a'), true},
      {std::string(201, 'a'), false},
      {"", false},
      {"llama 3", false},
      {"llama\t3", false},
      {"a\\b", false},
      {"a\"b", false},
      {"a..b", false},
      {"caf\xC3\xA9", false},
      {std::string("a\0b", 3), false},
      {"a\x7F", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_model_name(c.name), c.valid) << c.name;
}

TEST(ModelName, HubRepositoryIsTheTextAfterThePrefixUpToTheFirstColon) {
  // The first colon ends the repository, so ":Q4_K_M:x" goes as a whole. The prefix is compared
  // with its case.
  EXPECT_EQ(hub_repository("hf.co/owner/name:Q4_K_M:x"), "owner/name");
  EXPECT_EQ(hub_repository("hf.co/owner/name"), "owner/name");
  EXPECT_EQ(hub_repository("llama3.1:8b"), std::nullopt);
  EXPECT_EQ(hub_repository("HF.CO/owner/name"), std::nullopt);
}

// Builds a file list from literals; std::nullopt stands for a file whose size the hub didn't give.
std::vector<HubFile> files(
    std::initializer_list<std::pair<const char*, std::optional<std::uint64_t>>> list) {
  std::vector<HubFile> out;
  for (const auto& [name, size] : list) out.push_back(HubFile{name, size});
  return out;
}

// (label, size or -1 for null, recommended) in reply order.
struct Expected {
  std::string label;
  long long size;
  bool recommended;
};

// Compares the options in order and rebuilds each id from `repo` and the label. The length is an
// ASSERT, which leaves this helper before options[i] could run past the end; the calling test
// still goes on.
void expect_options(const OrderedJson& options, const std::vector<Expected>& expected,
                    const std::string& repo = "o/r") {
  ASSERT_EQ(options.size(), expected.size()) << options.dump();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& option = options[i];
    EXPECT_EQ(option["id"], "hf.co/" + repo + ":" + expected[i].label);
    EXPECT_EQ(option["label"], expected[i].label);
    if (expected[i].size < 0) {
      EXPECT_TRUE(option["size"].is_null());
    } else {
      EXPECT_EQ(option["size"], expected[i].size);
    }
    EXPECT_EQ(option["recommended"], expected[i].recommended) << expected[i].label;
    // None of the callers supplies a memory figure, so there is nothing to compare a size with.
    EXPECT_TRUE(option["fit"].is_null());
  }
}

// A label is the part of the file name after its last "-", without ".gguf".
// "gemma-3-12b-it.Q4_K_M.imatrix.gguf" gives "it.Q4_K_M.imatrix", 17 bytes and too long, while
// "123456789012" is exactly 12 and stays. "trailing-.gguf" leaves an empty label and is skipped. A
// label such as "Q4..x" would make an id with two dots in a row, which is no model name.
TEST(ModelOptions, FilesBecomeSortedLabelledOptionsWithThePreferredOneRecommended) {
  struct Case {
    const char* what;
    std::vector<HubFile> files;
    std::vector<Expected> expected;
  };
  // Sorting comes before merging: a and b, both Q8_0 of size 3, end up side by side and become one
  // option, while d, with size 5, is parted from them by F16 and stays. The recommendation goes by
  // label, so both remaining Q8_0 rows carry it. With no preferred label the first option left
  // after skipping is recommended, as "Instruct" is with size 2.
  const Case cases[] = {
      {"sorted by size, unknown last; Q4_K_M preferred",
       files({{"model-Q8_0.gguf", 8'000'000'000},
              {"model-Q4_K_M.gguf", 4'000'000'000},
              {"model-Q4_K_S.gguf", std::nullopt}}),
       {{"Q4_K_M", 4'000'000'000, true}, {"Q8_0", 8'000'000'000, false}, {"Q4_K_S", -1, false}}},
      {"preference compared without case; the option keeps its spelling",
       files({{"model-q4_k_m.gguf", 5}, {"model-Q5_K_M.gguf", 4}}),
       {{"Q5_K_M", 4, false}, {"q4_k_m", 5, true}}},
      {"an earlier preference wins over a smaller file",
       files({{"m-Q8_0.gguf", 1}, {"m-Q4_0.gguf", 2}, {"m-Q5_K_M.gguf", 3}}),
       {{"Q8_0", 1, false}, {"Q4_0", 2, true}, {"Q5_K_M", 3, false}}},
      {"upper-case extension, split parts and projectors are never offered",
       files({{"model-Q4_K_M.GGUF", 1},
              {"model-00001-of-00003.gguf", 1},
              {"mmproj-model-f16.gguf", 1},
              {"vision/mmproj-f16.gguf", 1},
              {"Vision/MMPROJ-f16.gguf", 1},
              {"README.md", 1}}),
       {}},
      {"labels longer than 12 bytes are skipped; a name without '-' is its own label",
       files({{"gemma-3-12b-it.Q4_K_M.imatrix.gguf", 1},
              {"Llama-3.1-8B-Instruct.gguf", 2},
              {"plain.gguf", 3},
              {"trailing-.gguf", 4},
              {"x-123456789012.gguf", 5}}),
       {{"Instruct", 2, true}, {"plain", 3, false}, {"123456789012", 5, false}}},
      {"neighbours with the same label merge, others stay",
       files({{"a-Q8_0.gguf", 3}, {"b-Q8_0.gguf", 3}, {"c-F16.gguf", 4}, {"d-Q8_0.gguf", 5}}),
       {{"Q8_0", 3, true}, {"F16", 4, false}, {"Q8_0", 5, true}}},
      {"none preferred: the smallest is recommended",
       files({{"m-F16.gguf", 9}, {"m-IQ2_XS.gguf", 2}}),
       {{"IQ2_XS", 2, true}, {"F16", 9, false}}},
      {"an id that fails the name rule is skipped", files({{"m-Q4..x.gguf", 1}}), {}},
  };
  for (const auto& c : cases) {
    // A failure inside expect_options points at the helper's own lines; the trace adds which case
    // was running.
    SCOPED_TRACE(c.what);
    expect_options(options_from_files("o/r", c.files), c.expected);
  }
}

TEST(ModelOptionsCommand, RunnerNamesAnswerAtOnceWithTheirTag) {
  // The hub has no routes but still records requests, so its empty log at the end shows that no
  // call asked it anything.
  LoopbackServer hub(Json::object());
  ModelsHarness models(hub.base());
  struct Case {
    const char* id;
    const char* label;
  };
  // The label is what stands between the first and the second colon: "b" for "a:b:c", empty for a
  // name that ends in its colon, and "latest" when there is no colon. The id comes back as it was
  // given.
  for (const auto& c : {Case{"llama3.1", "latest"}, Case{"llama3.1:70b", "70b"},
                        Case{"llama3.1:", ""}, Case{"a:b:c", "b"}}) {
    const auto reply = models.call("model_options", {{"id", c.id}});
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(compact(*reply), std::string(R"({"memory":null,"disk":null,"options":[{"id":")") +
                                   c.id + R"(","label":")" + c.label +
                                   R"(","size":null,"recommended":true,"fit":null}]})");
  }
  EXPECT_TRUE(hub.log().empty());
}

TEST(ModelOptionsCommand, ReadsTheRepositoryFileListFromTheHub) {
  const auto made_up = test::hub_fixtures() / "made-up";
  const auto real = test::conformance() / "hub" / "model-info";
  LoopbackServer hub({
      {"/api/models/example/Tiny-GGUF?blobs=true", {{"file", made_up / "gguf-repo.blobs.json"}}},
      {"/api/models/HuggingFaceH4/zephyr-7b-beta?blobs=true",
       {{"file", real / "HuggingFaceH4__zephyr-7b-beta.json"}}},
      {"/api/models/meta-llama/Llama-3.1-8B-Instruct?blobs=true",
       {{"file", real / "meta-llama__Llama-3.1-8B-Instruct.expand-inferenceProviderMapping.json"}}},
      {"/api/models/o/down?blobs=true", {{"status", 503}, {"body", "{}"}}},
      {"/api/models/o/text?blobs=true", {{"body", "Temporary Redirect. Redirecting to /x"}}},
      {"/api/models/o/list?blobs=true", {{"body", "[]"}}},
      {"/api/models/o/bad-sibling?blobs=true", {{"body", R"({"siblings":[{"size":1}]})"}}},
      {"/api/models/o/bad-size?blobs=true",
       {{"body", R"({"siblings":[{"rfilename":"a-Q4_0.gguf","size":-1}]})"}}},
  });
  ModelsHarness models(hub.base());

  // The tag in the id neither narrows the list nor moves the recommendation: every build is
  // offered, and Q4_K_M is recommended although Q8_0 was named.
  auto reply = models.call("model_options", {{"id", "hf.co/example/Tiny-GGUF:Q8_0"}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE((*reply)["memory"].is_null());
  expect_options((*reply)["options"],
                 {{"Q3_K_L", 3'000'000'000, false},
                  {"Q4_K_M", 4'000'000'000, true},
                  {"Instruct", 5'000'000'000, false},
                  {"Q8_0", 8'000'000'000, false},
                  {"Q4_K_S", -1, false}},
                 "example/Tiny-GGUF");

  // Real repositories without GGUF files (and an answer without siblings) offer nothing.
  for (const char* id :
       {"hf.co/HuggingFaceH4/zephyr-7b-beta", "hf.co/meta-llama/Llama-3.1-8B-Instruct"}) {
    reply = models.call("model_options", {{"id", id}});
    ASSERT_TRUE(reply) << id << ": " << reply.error();
    EXPECT_EQ(compact(*reply), R"({"memory":null,"disk":null,"options":[]})");
  }

  struct Failure {
    const char* id;
    const char* sentence;
  };
  // An error status reads as unreachable: the 503, and the 404 that "o/missing" gets for want of a
  // route. A successful answer of the wrong shape is unexpected, and a single bad entry is enough:
  // a sibling without its rfilename, or a size of -1. The last two ids break the name rule.
  const Failure failures[] = {
      {"hf.co/o/down", "Couldn't reach Hugging Face just now."},
      {"hf.co/o/missing", "Couldn't reach Hugging Face just now."},
      {"hf.co/o/text", "Hugging Face answered with something unexpected."},
      {"hf.co/o/list", "Hugging Face answered with something unexpected."},
      {"hf.co/o/bad-sibling", "Hugging Face answered with something unexpected."},
      {"hf.co/o/bad-size", "Hugging Face answered with something unexpected."},
      {"hf.co/o/r r", "That isn't a model name."},
      {"hf.co/o/..", "That isn't a model name."},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(models.call("model_options", {{"id", f.id}}), std::unexpected(f.sentence)) << f.id;
  }
  EXPECT_EQ(models.call("model_options", Json::object()),
            std::unexpected("invalid args `id` for command `model_options`: command "
                            "model_options missing required key id"));

  // Exactly one GET per hub read, at the address with the file sizes asked for.
  const auto log = hub.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(
      log.front(),
      (Json{{"method", "GET"}, {"url", "/api/models/example/Tiny-GGUF?blobs=true"}, {"body", ""}}));
}

TEST(ModelOptionsCommand, PatternCharactersInANameReachTheHubAsOneLiteralAddress) {
  // curl treats [1-3] and {a,b} in an address as patterns, so this name, passed on raw, could turn
  // into 3 x 2 = 6 requests. The route is the percent-encoded target, which makes the answer
  // itself prove the encoding, and the log proves the single request.
  LoopbackServer hub(
      Json{{"/api/models/o/r%5B1-3%5D%7Ba,b%7D?blobs=true", {{"body", R"({"siblings":[]})"}}}});
  ModelsHarness models(hub.base());
  const auto reply = models.call("model_options", {{"id", "hf.co/o/r[1-3]{a,b}"}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(hub.log().size(), 1u);
}

TEST(ModelOptionsCommand, NoCurlToolIsItsOwnFailure) {
  // The tool can't be started, so the address is not tried. Error 2 is the system's code for a
  // missing file, and its text becomes part of the sentence.
  ModelsHarness models("http://127.0.0.1:9", "/nonexistent/curl");
  const auto reply = models.call("model_options", {{"id", "hf.co/o/r"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Couldn't reach Hugging Face: No such file or directory (os error 2)");
}

TEST(ModelOptionsCommand, NoConnectionIsReachedJustNow) {
  // Port 9 (discard) on loopback has no listener here: the connection is refused.
  ModelsHarness models("http://127.0.0.1:9");
  // Here curl does start and fails by itself, which gives the general sentence without a system
  // reason.
  EXPECT_EQ(models.call("model_options", {{"id", "hf.co/o/r"}}),
            std::unexpected("Couldn't reach Hugging Face just now."));
}

}  // namespace
}  // namespace kelo::models
