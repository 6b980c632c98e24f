/*
 * Drives the search_models command against a loopback server that plays the model hub, and checks
 * how a query becomes a URL and how the hub's JSON becomes list items. Routes are keyed by the
 * exact path and query string, so a canned answer is reached only when the command encodes the
 * query as expected. Blank queries, refused queries and a curl that cannot be started are covered
 * as well, each with its own reply.
 */
#include <gtest/gtest.h>

#include "models/loopback_server.hpp"
#include "models/model_search.hpp"
#include "models/models_harness.hpp"

namespace kelo::models {
namespace {

using test::LoopbackServer;
using test::ModelsHarness;

const std::string search_tail = "&sort=downloads&direction=-1&limit=24";

// The argument goes into the URL as it stands, so callers pass text that is already encoded, such
// as llama+3.1%3A8b%2Fx for "llama 3.1:8b/x".
std::string search_path(const std::string& encoded) {
  return "/api/models?filter=gguf&search=" + encoded + search_tail;
}

TEST(SearchModels, ABlankQueryOffersTheSixRecommendationsWithoutARequest) {
  LoopbackServer hub(Json::object());
  ModelsHarness models(hub.base());
  // The last query mixes a tab, an ideographic space (U+3000) and a plain space, so trimming has
  // to know Unicode blanks and not just ASCII ones.
  for (const char* query : {"", "   ", "\t\u3000 "}) {
    const auto reply = models.call("search_models", {{"query", query}});
    ASSERT_TRUE(reply) << reply.error();
    ASSERT_EQ(reply->size(), 6u);
    EXPECT_EQ(compact((*reply)[0]),
              R"({"id":"llama3.1:8b","name":"llama3.1:8b","owner":"llama3.1","downloads":0,)"
              R"("likes":0,"suggested":true,"blurb":"Handles most work and calls tools properly. )"
              R"(The one to start with.","kind":"General","size":4900000000})");
    std::vector<std::string> ids;
    for (const auto& item : *reply) ids.push_back(item["id"]);
    EXPECT_EQ(ids,
              (std::vector<std::string>{"llama3.1:8b", "qwen2.5-coder:7b", "qwen2.5-coder:3b",
                                        "qwen2.5-coder:32b", "mistral-nemo:12b", "gemma3:12b"}));
    EXPECT_EQ((*reply)[5]["blurb"], "Google's open model. Strong at prose, weaker at tools.");
    // Every suggestion says how much it downloads.
    for (const auto& item : *reply) EXPECT_TRUE(item["size"].is_number_unsigned()) << item["id"];
  }
  EXPECT_TRUE(hub.log().empty());
}

TEST(SearchModels, QueriesAreCheckedAndEncoded) {
  EXPECT_EQ(encode_query("llama 3.1:8b/x"), "llama+3.1%3A8b%2Fx");
  EXPECT_EQ(encode_query("A-z_0.9"), "A-z_0.9");
  EXPECT_EQ(encode_query(std::string(80, 'q')), std::string(80, 'q'));
  // 81 characters is one past the longest query accepted above. A typed plus is refused because an
  // encoded plus already means a space, and the accented letter is refused as bytes outside ASCII.
  for (const std::string& bad :
       {std::string(81, 'q'), std::string("caf\xC3\xA9"), std::string("a&b"), std::string("a?b"),
        std::string("a%b"), std::string("a+b"), std::string("a\tb")}) {
    EXPECT_EQ(encode_query(bad), std::nullopt) << bad;
  }
}

TEST(SearchModels, HubModelsBecomeAtMost24ItemsInTheHubsOrder) {
  Json many = Json::array();
  // Two of these four entries must vanish from the reply: gpt2 has no owner before a slash, and
  // "odd/na me" has a space in its id. The deep path stays, split at its first slash, and its null
  // downloads count as 0.
  many.push_back({{"id", "gpt2"}, {"downloads", 5}});
  many.push_back({{"id", "bartowski/Llama-3.2-3B-Instruct-GGUF"}, {"downloads", 9}, {"likes", 2}});
  many.push_back({{"id", "odd/na me"}});
  many.push_back({{"id", "deep/path/name"}, {"likes", 1}, {"downloads", nullptr}});
  // With these the hub offers 34 entries, of which 32 are usable, so the cut to 24 really happens.
  // Two usable entries come first, which puts o/m0 at index 2 and o/m21 at index 23, the last one
  // kept.
  for (int i = 0; i < 30; ++i) many.push_back({{"id", "o/m" + std::to_string(i)}});
  LoopbackServer hub({
      {search_path("llama+3.1%3A8b%2Fx"), {{"body", many.dump()}}},
      {search_path("down"), {{"status", 500}, {"body", "oops"}}},
      {search_path("text"), {{"body", "<html>busy</html>"}}},
      {search_path("object"), {{"body", "{}"}}},
      {search_path("no-id"), {{"body", R"([{"id":"a/b"},{"downloads":3}])"}}},
      {search_path("bad-count"), {{"body", R"([{"id":"a/b","likes":-4}])"}}},
      {search_path("endless"), {{"endless", true}}},
  });
  ModelsHarness models(hub.base());

  // The outer blanks must be trimmed before encoding; left in, they would become plus signs and
  // miss the route.
  const auto reply = models.call("search_models", {{"query", "  llama 3.1:8b/x "}});
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_EQ(reply->size(), 24u);
  EXPECT_EQ(
      compact((*reply)[0]),
      R"({"id":"hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF","name":"Llama-3.2-3B-Instruct-GGUF",)"
      R"("owner":"bartowski","downloads":9,"likes":2,"suggested":false,"blurb":null,"kind":null,)"
      R"("size":null})");
  EXPECT_EQ((*reply)[1]["id"], "hf.co/deep/path/name");
  EXPECT_EQ((*reply)[1]["owner"], "deep");
  EXPECT_EQ((*reply)[1]["name"], "path/name");
  EXPECT_EQ((*reply)[1]["downloads"], 0);
  EXPECT_EQ((*reply)[23]["id"], "hf.co/o/m21");

  struct Failure {
    const char* query;
    std::string sentence;
  };
  const Failure failures[] = {
      {"down",
       "Couldn't reach Hugging Face just now. curl: (22) The requested URL returned error: 500"},
      {"text",
       "Hugging Face answered with something unexpected: parse error at line 1, column 1: syntax "
       "error while parsing value - invalid literal; last read: '<'"},
      {"object",
       "Hugging Face answered with something unexpected: invalid type: map, expected a sequence"},
      {"no-id", "Hugging Face answered with something unexpected: missing field `id`"},
      {"bad-count",
       "Hugging Face answered with something unexpected: invalid type: integer `-4`, expected u64 "
       "for `likes`"},
      // A body without a length is capped as it arrives.
      {"endless", "Couldn't reach Hugging Face just now. the answer is larger than 16777216 bytes"},
      {"caf\xC3\xA9", "That isn't something to search for."},
      {"a&b", "That isn't something to search for."},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(models.call("search_models", {{"query", f.query}}), std::unexpected(f.sentence))
        << f.query;
  }
  // The log's first record belongs to the call made before the failure loop, so this checks the
  // full URL, sort order and limit included.
  EXPECT_EQ(hub.log().front()["url"], search_path("llama+3.1%3A8b%2Fx"));
}

TEST(SearchModels, AHitWhoseCountsNoDoubleHoldsIsAnsweredWithTheCountsUnknown) {
  Json routes = Json::object();
  // The body is raw text because both large numbers exceed the range of a double (about 1.8E308)
  // and could not be built as JSON numbers here. The second hit shows that ordinary counts beside
  // them still come through.
  routes[search_path("huge")] = {
      {"body", R"([{"id":"o/big","downloads":1E400,"likes":32E677},{"id":"o/small","likes":4}])"}};
  LoopbackServer hub(routes);
  ModelsHarness models(hub.base());
  const auto reply = models.call("search_models", {{"query", "huge"}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(compact(*reply),
            R"([{"id":"hf.co/o/big","name":"big","owner":"o","downloads":0,"likes":0,)"
            R"("suggested":false,"blurb":null,"kind":null,"size":null},)"
            R"({"id":"hf.co/o/small","name":"small","owner":"o","downloads":0,"likes":4,)"
            R"("suggested":false,"blurb":null,"kind":null,"size":null}])");
}

TEST(SearchModels, NoCurlToolIsItsOwnFailure) {
  // The program path does not exist, so the failure comes from starting curl and not from the
  // address. The sentence therefore carries the system's error text, not one of curl's.
  ModelsHarness models("http://127.0.0.1:9", "/nonexistent/curl");
  EXPECT_EQ(models.call("search_models", {{"query", "qwen"}}),
            std::unexpected("Couldn't reach Hugging Face: No such file or directory (os error 2)"));
}

}  // namespace
}  // namespace kelo::models
