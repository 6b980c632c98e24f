#include <gtest/gtest.h>

#include <future>

#include "models/loopback_server.hpp"
#include "models/models_harness.hpp"

namespace kelo::models {
namespace {

using test::LoopbackServer;
using test::ModelsHarness;

// The hub reads give up after curl's time-out: 20 seconds for a search, 25 for the options.
// An answer held back 22 seconds tells the two apart without timing anything here. The test
// takes about 22 seconds.
TEST(HubTimeouts, ASlowHubEndsTheSearchButNotTheOptionsRead) {
  LoopbackServer hub({
      {"/api/models?filter=gguf&search=slow&sort=downloads&direction=-1&limit=24",
       {{"delay_ms", 22000}, {"body", "[]"}}},
      {"/api/models/o/slow?blobs=true", {{"delay_ms", 22000}, {"body", R"({"siblings":[]})"}}},
  });
  ModelsHarness models(hub.base());
  auto search = std::async(std::launch::async, [&] {
    return models.call("search_models", {{"query", "slow"}});
  });
  auto options = std::async(std::launch::async, [&] {
    return models.call("model_options", {{"id", "hf.co/o/slow"}});
  });
  const auto searched = search.get();
  ASSERT_FALSE(searched);
  EXPECT_TRUE(searched.error().starts_with(
      "Couldn't reach Hugging Face just now. curl: (28) Operation timed out after "))
      << searched.error();
  EXPECT_EQ(options.get(),
            Reply(OrderedJson::parse(R"({"memory":null,"disk":null,"options":[]})")));
}

}  // namespace
}  // namespace kelo::models
