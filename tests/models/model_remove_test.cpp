/*
 * Runs the remove_model command against a loopback server that plays the model runner, and checks
 * the request it sends and the sentence it gives back on failure. The worker's status record ties
 * the two together: it gives each runtime id an endpoint, and the path in that endpoint picks one
 * canned answer. The record has to be set before the first call, because the endpoints are known
 * only from there.
 */
#include <gtest/gtest.h>

#include "models/loopback_server.hpp"
#include "models/models_harness.hpp"

namespace kelo::models {
namespace {

TEST(RemoveModel, AsksTheRunnersOwnDeleteAndSaysWhyItCouldNot) {
  test::LoopbackServer runner(Json{
      {"/ok/api/delete", {{"status", 200}, {"body", ""}}},
      {"/missing/api/delete", {{"status", 404}, {"body", R"({"error":"model 'x:1b' not found"})"}}},
      {"/bare/api/delete", {{"status", 404}, {"body", ""}}},
      {"/broken/api/delete", {{"status", 500}, {"body", "oops"}}},
  });
  test::ModelsHarness models(runner.base());
  const auto& base = runner.base();
  const auto entry = [](const char* id, std::string endpoint) {
    return OrderedJson{{"id", id}, {"displayName", "Ollama"}, {"endpoint", std::move(endpoint)}};
  };
  // The ok endpoint ends in /v1/ while its route is /ok/api/delete, so the call succeeds only if
  // that suffix is dropped before the delete path is added.
  models.worker.set_record(
      OrderedJson{{"runtimes",
                   {entry("ok", base + "/ok/v1/"), entry("missing", base + "/missing"),
                    entry("bare", base + "/bare"), entry("broken", base + "/broken"),
                    entry("away", "http://127.0.0.1:9"), entry("option", "-o/tmp/x")}}});

  EXPECT_EQ(models.call("remove_model", {{"runtime", "ok"}, {"model", "hf.co/o/r:Q4_K_M"}}),
            nullptr);
  EXPECT_TRUE(runner.wait_for_record({{"method", "DELETE"},
                                      {"url", "/ok/api/delete"},
                                      {"body", R"({"model":"hf.co/o/r:Q4_K_M"})"}}));

  struct Failure {
    const char* runtime;
    const char* model;
    const char* sentence;
  };
  const Failure failures[] = {
      {"missing", "x:1b", "Ollama couldn't remove it: model 'x:1b' not found"},
      {"bare", "x:1b", "Ollama doesn't have x:1b."},
      {"broken", "x:1b", "Ollama answered with an error (HTTP 500)."},
      {"away", "x:1b", "Couldn't reach Ollama. Is it running?"},
      {"option", "x:1b", "That runtime isn't on this machine."},
      {"nowhere", "x:1b", "That runtime isn't on this machine."},
      {"ok", "x 1b", "That isn't a model name."},
  };
  // An id absent from the record (nowhere) and an endpoint that is no web address (option) must
  // give the same sentence.
  for (const auto& f : failures) {
    EXPECT_EQ(models.call("remove_model", {{"runtime", f.runtime}, {"model", f.model}}),
              std::unexpected(f.sentence))
        << f.runtime;
  }
}

}  // namespace
}  // namespace kelo::models
