/*
 * Checks where a local runner's models are looked for, how much room is free there, and which
 * endpoints count as this computer. The first three tests call those functions directly with
 * temporary folders and literal addresses. The last goes through the model_options command, where
 * the pieces meet: the chosen runtime's endpoint decides whether the reply carries a folder and
 * its free bytes or a null disk.
 */
#include <gtest/gtest.h>

#include "common/temp_folder.hpp"
#include "models/loopback_server.hpp"
#include "models/models_harness.hpp"
#include "models/runner_disk.hpp"

namespace kelo::models {
namespace {

namespace fs = std::filesystem;

TEST(RunnerDisk, TheModelFolderIsTheSettingThenTheFolderThatExists) {
  test::TempFolder home;
  test::TempFolder root;
  const fs::path personal = home / ".ollama/models";
  const fs::path service = root / "usr/share/ollama/.ollama/models";
  struct Case {
    const char* what;
    std::optional<std::string> setting;
    // When false, no home path is passed at all, which differs from a known home whose model
    // folder has not been made.
    bool home_known;
    bool personal_made;
    bool service_made;
    std::optional<fs::path> folder;
  };
  const Case cases[] = {
      {"an absolute setting", "/srv/models", true, true, true, fs::path("/srv/models")},
      {"a relative setting is not used", "models", true, true, false, personal},
      {"an empty setting is not used", "", true, true, true, personal},
      {"the home's folder first", std::nullopt, true, true, true, personal},
      {"the service's when only it exists", std::nullopt, true, false, true, service},
      {"the home's, not made yet", std::nullopt, true, false, false, personal},
      {"the service's without a home", std::nullopt, false, false, true, service},
      {"nothing to go by", std::nullopt, false, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    // Both trees are cleared for each row, since a folder left by an earlier row would change
    // which one is found to exist.
    fs::remove_all(home.path() / ".ollama");
    fs::remove_all(root.path() / "usr");
    if (c.personal_made) fs::create_directories(personal);
    if (c.service_made) fs::create_directories(service);
    const ModelFolderFacts facts{
        c.setting, c.home_known ? std::optional(home.path()) : std::nullopt, root.path()};
    EXPECT_EQ(model_folder(facts), c.folder) << c.what;
  }
}

TEST(RunnerDisk, FreeRoomIsAskedOfTheNearestFolderThatExists) {
  test::TempFolder folder;
  // None of the three trailing folders exists, so the answer has to come from the temporary folder
  // above them.
  const auto free = free_bytes_at(folder / "not/made/yet");
  ASSERT_TRUE(free);
  const auto space = fs::space(folder.path()).available;
  // Other programs write meanwhile: the same disk within a tenth.
  EXPECT_LT(*free > space ? *free - space : space - *free, space / 10 + 1);
  // Climbing from a relative path whose first part is missing reaches no existing folder, so the
  // result is empty rather than zero.
  EXPECT_EQ(free_bytes_at("relative/and/missing"), std::nullopt);
}

TEST(RunnerDisk, OnlyALoopbackEndpointIsOnThisComputer) {
  // The whole 127.x.x.x range counts, but 127.example is a host name that merely starts the same
  // way, so a prefix test on the text would fail here.
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:11434", true},
      {"http://127.1.2.3:11434/v1", true},
      {"http://localhost:11434/", true},
      {"https://LOCALHOST", true},
      {"http://[::1]:11434", true},
      {"http://127.example:11434", false},
      {"http://192.168.1.10:11434", false},
      {"http://models.example", false},
      {"file:///tmp/x", false},
      {"not an address", false},
  };
  for (const auto& [endpoint, local] : cases) {
    EXPECT_EQ(is_on_this_computer(endpoint), local) << endpoint;
  }
}

TEST(RunnerDisk, BuildsForALocalRunnerSayWhatIsFreeWhereItKeepsItsModels) {
  test::LoopbackServer hub(Json::object());
  test::TempFolder folder;
  // The models folder is never created, so the reply must name it as given while its free bytes
  // are measured on the temporary folder that holds it.
  test::ModelsHarness models(hub.base(), "curl", "/nonexistent-system-root", folder / "models");
  models.worker.set_record(
      OrderedJson{{"runtimes",
                   {{{"id", "ollama"}, {"endpoint", "http://127.0.0.1:11434"}},
                    {{"id", "far"}, {"endpoint", "http://192.0.2.1:11434"}}}}});

  auto reply = models.call("model_options", {{"id", "llama3.1"}, {"runtime", "ollama"}});
  ASSERT_TRUE(reply) << reply.error();
  const auto& disk = (*reply)["disk"];
  EXPECT_EQ(disk["folder"], (folder / "models").string());
  EXPECT_GT(disk["free"].get<std::uint64_t>(), 0u);

  // A distant runtime, an unknown one and none at all still get a successful reply; only its disk
  // part is null.
  for (const Json& args :
       {Json{{"id", "llama3.1"}, {"runtime", "far"}},
        Json{{"id", "llama3.1"}, {"runtime", "nowhere"}}, Json{{"id", "llama3.1"}}}) {
    reply = models.call("model_options", args);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_TRUE((*reply)["disk"].is_null()) << args.dump();
  }
}

}  // namespace
}  // namespace kelo::models
