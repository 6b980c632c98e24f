#include <gtest/gtest.h>

#include <clocale>

#include "common/run_sync.hpp"
#include "common/scoped_env.hpp"
#include "common/temp_folder.hpp"

#include "models/loopback_server.hpp"
#include "models/model_card.hpp"
#include "models/models_harness.hpp"

namespace kelo::models {
namespace {

using test::LoopbackServer;
using test::ModelsHarness;

TEST(ModelCard, ParameterCountsReadInBillions) {
  struct Case {
    std::optional<std::uint64_t> count;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt}, {999'999, std::nullopt},   {1'000'000, "0.0B"},
      {7'615'616'512, "7.6B"},      {9'960'000'000, "10.0B"},  {10'000'000'000, "10B"},
      {32'763'876'352, "33B"},      {405'000'000'000, "405B"},
  };
  for (const auto& c : cases) EXPECT_EQ(readable_parameters(c.count), c.text);
}

TEST(ModelCard, ParameterCountsUseAPointWhateverTheLocale) {
  // A locale whose decimal separator is a comma, as a German desktop's, built for the test.
  test::TempFolder folder;
  test::write_file(folder / "comma",
                   "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
                   "END LC_NUMERIC\n");
  Runtime runtime;
  (void)test::run_sync(
      runtime, platform::run_captured({"localedef", "-c", "-i", (folder / "comma").string(), "-f",
                                       "UTF-8", (folder / "comma.UTF-8").string()},
                                      {.search_path = true}));
  test::ScopedEnv locales("LOCPATH", folder.path().c_str());
  if (std::setlocale(LC_NUMERIC, "comma.UTF-8") == nullptr) GTEST_SKIP() << "no localedef here";
  const auto text = readable_parameters(7'615'616'512);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(text, "7.6B");
}

TEST(ModelCard, BaseAndGatedFollowTheHubsValues) {
  struct Case {
    const char* facts;
    const char* base;  // as JSON
    bool gated;
  };
  const Case cases[] = {
      {R"({"gated":false,"cardData":{"base_model":"a/b"}})", R"("a/b")", false},
      {R"({"gated":true,"cardData":{"base_model":["a/b","c/d"]}})", R"("a/b")", true},
      {R"({"gated":"auto","cardData":{"base_model":[1,"c/d"]}})", "null", true},
      {R"({"gated":"manual","cardData":{"base_model":[]}})", "null", true},
      {R"({"gated":null,"cardData":{"base_model":{"a":"b"}}})", "null", true},
      {R"({"cardData":{}})", "null", true},
  };
  for (const auto& c : cases) {
    const auto facts = read_hub_facts(c.facts);
    ASSERT_TRUE(facts) << c.facts;
    const auto card = card_from_facts("http://hub", "o/r", *facts, OrderedJson::array());
    EXPECT_EQ(card["base"], OrderedJson::parse(c.base)) << c.facts;
    EXPECT_EQ(card["gated"], c.gated) << c.facts;
  }
  for (const char* unreadable :
       {R"({"cardData":{"license":["mit"]}})", R"({"downloads":"many"})", R"({"cardData":[]})",
        R"({"gguf":{"total":1.5e9}})", R"({"lastModified":3})", "[]", "nope"}) {
    EXPECT_EQ(read_hub_facts(unreadable), std::nullopt) << unreadable;
  }
}

TEST(ModelCard, HubAnswersNestedTooDeepAreUnreadableNotFatal) {
  // 60,000 levels in 120 KB: kept as a value, it ends the program when copied or written out.
  const std::string deep = std::string(60'000, '[') + std::string(60'000, ']');
  for (const auto& body :
       {R"({"gated":)" + deep + "}", R"({"cardData":{"base_model":)" + deep + "}}",
        R"({"siblings":[],"x":)" + deep + "}"}) {
    EXPECT_EQ(read_hub_facts(body), std::nullopt);
    EXPECT_EQ(read_file_list(body), std::nullopt);
  }
  EXPECT_EQ(read_search_answer("[" + deep + "]").error(),
            "the text nests more than 128 levels deep");
}

TEST(ModelCard, HubBytesThatAreNotUtf8ReadAsReplacementCharacters) {
  const auto models = read_search_answer(
      "[{\"id\":\"own\xFF"
      "er/na\xC3me\"}]");
  ASSERT_TRUE(models) << models.error();
  EXPECT_EQ(models->at(0).id, "own\uFFFDer/na\uFFFDme");
  const auto facts = read_hub_facts("{\"cardData\":{\"license\":\"mit\xE2\x82\"}}");
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->license, "mit\uFFFD");
}

TEST(ModelCard, HubNumbersBeyondADoubleReadAsUnknownAndTheRestStays) {
  const auto models = read_search_answer(
      R"([{"id":"a/b","downloads":1E400,"likes":2},{"id":"c/d","downloads":7,"likes":-32E677}])");
  ASSERT_TRUE(models) << models.error();
  ASSERT_EQ(models->size(), 2u);
  EXPECT_EQ(models->at(0).id, "a/b");
  EXPECT_EQ(models->at(0).downloads, 0u);
  EXPECT_EQ(models->at(0).likes, 2u);
  EXPECT_EQ(models->at(1).downloads, 7u);
  EXPECT_EQ(models->at(1).likes, 0u);

  const auto files = read_file_list(
      R"({"siblings":[{"rfilename":"a.gguf","size":1e309},{"rfilename":"b.gguf","size":5}]})");
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ(files->at(0).size, std::nullopt);
  EXPECT_EQ(files->at(1).size, 5u);

  const auto facts = read_hub_facts(R"({"likes":3,"gguf":{"total":1E400,"architecture":"llama"}})");
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->likes, 3u);
  EXPECT_EQ(facts->parameters, std::nullopt);
  EXPECT_EQ(facts->architecture, "llama");

  // An id no double holds is no id: the answer is unreadable, in the search's own words.
  EXPECT_EQ(read_search_answer(R"([{"id":1E400}])").error(), "missing field `id`");
}

TEST(ModelCard, AnEmptyIdMakesTheSearchAnswerUnreadableAsAMissingOneDoes) {
  for (const char* body : {R"([{"id":""}])", R"([{"id":"a/b"},{"id":"","likes":1}])"}) {
    const auto models = read_search_answer(body);
    ASSERT_FALSE(models) << body;
    EXPECT_EQ(models.error(), "missing field `id`") << body;
  }
}

struct CardHub {
  CardHub()
      : hub({
            {"/api/models/HuggingFaceH4/zephyr-7b-beta",
             {{"file", real / "HuggingFaceH4__zephyr-7b-beta.json"}}},
            {"/HuggingFaceH4/zephyr-7b-beta/raw/main/README.md",
             {{"file", cards / "sample_windows_line_breaks.md"}}},
            {"/api/models/meta-llama/Llama-3.1-8B-Instruct",
             {{"file", real / "meta-llama__Llama-3.1-8B-Instruct.gated-manual.json"}}},
            {"/api/models/deepset/roberta-base-squad2",
             {{"file", real / "deepset__roberta-base-squad2.json"}}},
            {"/deepset/roberta-base-squad2/raw/main/README.md",
             {{"file", cards / "sample_no_metadata.md"}}},
            {"/api/models/example/Tiny-GGUF", {{"file", made_up / "gguf-repo.facts.json"}}},
            {"/example/Tiny-GGUF/raw/main/README.md", {{"file", made_up / "gguf-repo.README.md"}}},
            {"/api/models/o/text", {{"body", "Temporary Redirect. Redirecting to /api/models/x"}}},
            {"/api/models/o/down", {{"status", 502}}},
        }),
        models(hub.base()) {}

  std::filesystem::path real = test::conformance() / "hub" / "model-info";
  std::filesystem::path cards = test::conformance() / "hub" / "model-cards";
  std::filesystem::path made_up = test::hub_fixtures() / "made-up";
  LoopbackServer hub;
  ModelsHarness models;
};

TEST(ModelCardCommand, BuildsTheCardFromTheRealHubFactsAndTheCardText) {
  CardHub fixture;
  auto& models = fixture.models;
  const auto& base = fixture.hub.base();

  auto card = models.call("model_card", {{"id", "hf.co/HuggingFaceH4/zephyr-7b-beta:Q4_K_M"}});
  ASSERT_TRUE(card) << card.error();
  EXPECT_EQ(
      compact(*card),
      R"({"repo":"HuggingFaceH4/zephyr-7b-beta","url":")" + base +
          R"(/HuggingFaceH4/zephyr-7b-beta","architecture":null,"params":null,"context":null,)"
          R"("license":"mit","base":"mistralai/Mistral-7B-v0.1","downloads":684157,"likes":1667,)"
          R"("updated":"2024-10-16T11:48:13.000Z","gated":false,)"
          R"("readme":[{"kind":"head","text":"Hello old Windows line breaks"}]})");

  // A recommended runner name reads its table row's repository; "manual" gating counts as gated.
  card = models.call("model_card", {{"id", "llama3.1:8b"}});
  ASSERT_TRUE(card) << card.error();
  EXPECT_EQ((*card)["repo"], "meta-llama/Llama-3.1-8B-Instruct");
  EXPECT_EQ((*card)["license"], "llama3.1");
  EXPECT_EQ((*card)["base"], "meta-llama/Meta-Llama-3.1-8B");
  EXPECT_EQ((*card)["gated"], true);
  EXPECT_EQ((*card)["readme"], OrderedJson::array());  // its card text answers 404

  card = models.call("model_card", {{"id", "hf.co/deepset/roberta-base-squad2"}});
  ASSERT_TRUE(card) << card.error();
  EXPECT_EQ((*card)["base"], "FacebookAI/roberta-base");
  EXPECT_EQ(
      compact((*card)["readme"]),
      R"([{"kind":"head","text":"MyCoolModel"},{"kind":"text","text":"In this example, we )"
      R"(don't have any metadata at the top of the file. In cases like these, CardData should )"
      R"(be instantiated as empty."}])");
}

TEST(ModelCardCommand, ReadsTheGgufFactsOfAHubModel) {
  CardHub fixture;
  const auto card = fixture.models.call("model_card", {{"id", "hf.co/example/Tiny-GGUF"}});
  ASSERT_TRUE(card) << card.error();
  EXPECT_EQ((*card)["architecture"], "qwen2");
  EXPECT_EQ((*card)["params"], "7.6B");
  EXPECT_EQ((*card)["context"], 32768);
  EXPECT_EQ((*card)["license"], "apache-2.0");
  EXPECT_EQ((*card)["base"], "example/Tiny");
  EXPECT_EQ((*card)["gated"], true);
  EXPECT_EQ((*card)["updated"], "2025-02-03T04:05:06.000Z");
  EXPECT_EQ(
      compact((*card)["readme"]),
      R"([{"kind":"head","text":"Tiny GGUF"},)"
      R"({"kind":"text","text":"Quantised builds of Tiny for llama.cpp. They run on most laptops."},)"
      R"({"kind":"head","text":"Files"},)"
      R"({"kind":"item","text":"Tiny-Q4KM.gguf: the one to take"},)"
      R"({"kind":"item","text":"Q8_0 for the best quality"},)"
      R"({"kind":"text","text":"Made by exampleorg."}])");
  // Two hub reads, one after the other: the facts, then the card text.
  const auto log = fixture.hub.log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["url"], "/api/models/example/Tiny-GGUF");
  EXPECT_EQ(log[1]["url"], "/example/Tiny-GGUF/raw/main/README.md");
}

TEST(ModelCardCommand, FailsWithItsOwnSentences) {
  CardHub fixture;
  struct Failure {
    const char* id;
    const char* sentence;
  };
  const Failure failures[] = {
      {"mistral:7b", "There's no published card for this one."},
      {"hf.co/just-a-name", "There's no published card for this one."},
      {"hf.co/just-a-name:Q4_0", "There's no published card for this one."},
      {"qwen 2.5", "That isn't a model name."},
      {"hf.co/o/down", "Couldn't reach Hugging Face just now."},
      {"hf.co/o/missing", "Couldn't reach Hugging Face just now."},
      {"hf.co/o/text", "Hugging Face answered with something unexpected."},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(fixture.models.call("model_card", {{"id", f.id}}), std::unexpected(f.sentence))
        << f.id;
  }
  ModelsHarness no_curl(fixture.hub.base(), "/nonexistent/curl");
  EXPECT_EQ(no_curl.call("model_card", {{"id", "qwen2.5-coder:7b"}}),
            std::unexpected("Couldn't reach Hugging Face just now."));
}

}  // namespace
}  // namespace kelo::models
