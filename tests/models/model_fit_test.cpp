/*
 * Checks the arithmetic that tells whether a model build fits in memory, and how it reaches the
 * model_options answer. platform::memory_facts reads the machine's totals from files under a root
 * folder, model_memory turns them into usable bytes, and fit_of compares a build's size with
 * those. The last test joins the three: a made-up system folder gives the memory, a loopback hub
 * gives the file sizes, and the harness is handed both.
 */
#include <gtest/gtest.h>

#include "common/temp_folder.hpp"
#include "models/loopback_server.hpp"
#include "models/model_fit.hpp"
#include "models/models_harness.hpp"

namespace kelo::models {
namespace {

constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

TEST(ModelFit, MemoryUsableForModels) {
  struct Case {
    const char* what;
    platform::MemoryFacts facts;
    std::uint64_t usable;
  };
  // The larger of a quarter and 2 GiB is kept back: 16 GiB leaves 12, but a quarter of 6 GiB is
  // only 1.5, so 2 are kept and 4 remain. At 2 GiB or less the result is 0, not a wrapped unsigned
  // number. A graphics card counts for nine tenths, dividing first, and the larger figure wins:
  // 7.2 GiB of an 8 GiB card loses to 24 GiB of system memory.
  const Case cases[] = {
      {"a quarter kept", {16 * GiB, std::nullopt}, 12 * GiB},
      {"at least 2 GiB kept", {6 * GiB, std::nullopt}, 4 * GiB},
      {"nothing left", {2 * GiB, std::nullopt}, 0},
      {"less than the least kept", {1 * GiB, std::nullopt}, 0},
      {"a graphics card with more", {16 * GiB, 24 * GiB}, 24 * GiB / 10 * 9},
      {"a graphics card with less", {32 * GiB, 8 * GiB}, 24 * GiB},
  };
  for (const auto& c : cases) {
    const auto memory = model_memory(c.facts);
    // The total stays the system's own memory even where the usable figure comes from the graphics
    // card.
    EXPECT_EQ(memory.total, c.facts.total) << c.what;
    EXPECT_EQ(memory.usable, c.usable) << c.what;
  }
}

TEST(ModelFit, ABuildFitsWithAFifthToSpare) {
  struct Case {
    std::uint64_t size;
    std::uint64_t usable;
    std::string_view fit;
  };
  // "fits" asks for the size and a fifth of it: 5,000 + 1,000 = 6,000. Below that, "tight" holds
  // as long as the size itself is no more than the usable bytes. An empty build in no memory
  // passes the first comparison, 0 against 0, and so fits.
  const Case cases[] = {
      {5'000, 6'000, "fits"},     // exactly a fifth to spare
      {5'000, 5'999, "tight"},    // a byte short of it
      {5'000, 5'000, "tight"},    // only the build itself
      {5'001, 5'000, "too big"},  //
      {0, 0, "fits"},             //
      {1, 0, "too big"},          //
      {4'900'000'000, 12 * GiB, "fits"},
      {20'000'000'000, 12 * GiB, "too big"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fit_of(c.size, c.usable), c.fit) << c.size << " in " << c.usable;
  }
}

// A system folder with a /proc/meminfo and, optionally, graphics cards' memory.
void lay_out_system(const test::TempFolder& root, std::string_view meminfo,
                    const std::vector<std::pair<std::string, std::string>>& cards = {}) {
  std::filesystem::create_directories(root / "proc");
  test::write_file(root / "proc/meminfo", meminfo);
  for (const auto& [card, vram] : cards) {
    std::filesystem::create_directories(root.path() / "sys/class/drm" / card / "device");
    // The text is written as given, so a caller can also plant a figure that can't be read.
    test::write_file(root.path() / "sys/class/drm" / card / "device/mem_info_vram_total", vram);
  }
}

TEST(ModelFit, ReadsMemoryAsTheSystemReportsIt) {
  struct Case {
    const char* meminfo;
    std::optional<std::uint64_t> total;
  };
  // The line may stand anywhere and may lack its newline, but the unit must be kB and the figure
  // above zero. The one with twenty nines is beyond 18,446,744,073,709,551,615 and gives nothing
  // instead of a wrapped number.
  const Case cases[] = {
      {"MemTotal:       16318480 kB\nMemFree:  1 kB\n", 16318480ull * 1024},
      {"MemFree:  1 kB\nMemTotal: 8 kB", 8 * 1024},
      {"MemTotal: 8 MB\n", std::nullopt},
      {"MemTotal: kB\n", std::nullopt},
      {"MemTotal: 0 kB\n", std::nullopt},
      {"MemTotal: 99999999999999999999 kB\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::meminfo_total(c.meminfo), c.total) << c.meminfo;

  test::TempFolder plain;
  lay_out_system(plain, "MemTotal: 1024 kB\n");
  const auto facts = platform::memory_facts(plain.path());
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->total, 1024u * 1024);
  EXPECT_EQ(facts->gpu, std::nullopt);

  // The largest card's own memory; a card's outputs and unreadable figures are passed over.
  test::TempFolder cards;
  // "card1-DP-1" holds the largest figure on purpose: a reader that took every name starting with
  // "card" would return it. Of the two real cards the larger counts, not their sum.
  lay_out_system(cards, "MemTotal: 1024 kB\n",
                 {{"card0", "536870912\n"},
                  {"card1", "8589934592\n"},
                  {"card1-DP-1", "99999999999\n"},
                  {"card2", "lots\n"}});
  EXPECT_EQ(platform::memory_facts(cards.path())->gpu, 8589934592u);

  // Without /proc/meminfo there are no facts at all; a missing sys folder, as in `plain`, only
  // leaves the graphics memory empty.
  test::TempFolder none;
  EXPECT_EQ(platform::memory_facts(none.path()), std::nullopt);
}

TEST(ModelFit, OptionsCarryThisComputersMemoryAndEachBuildsFit) {
  test::TempFolder root;
  // 16 GiB: 12 GiB usable for models.
  lay_out_system(root, "MemTotal: 16777216 kB\n");
  test::TempFolder repo;
  // Against 12,884,901,888 usable bytes, 4,000,000,000 needs 4.8 billion with its fifth and fits;
  // 12,000,000,000 would need 14.4 billion, so it is tight; 15,000,000,000 is too big by itself.
  // The file without a size gets no verdict.
  test::write_file(repo / "files.json", R"({"siblings":[
      {"rfilename":"m-Q4_K_M.gguf","size":4000000000},
      {"rfilename":"m-F16.gguf","size":12000000000},
      {"rfilename":"m-Q8_0.gguf","size":15000000000},
      {"rfilename":"m-Q2_K.gguf"}]})");
  test::LoopbackServer hub(
      Json{{"/api/models/o/r?blobs=true", {{"file", (repo / "files.json").string()}}}});
  test::ModelsHarness models(hub.base(), "curl", root.path());

  auto reply = models.call("model_options", {{"id", "hf.co/o/r"}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(compact((*reply)["memory"]), R"({"total":17179869184,"usable":12884901888})");
  std::vector<std::pair<std::string, OrderedJson>> fits;
  for (const auto& option : (*reply)["options"]) fits.emplace_back(option["label"], option["fit"]);
  EXPECT_EQ(fits,
            (std::vector<std::pair<std::string, OrderedJson>>{
                {"Q4_K_M", "fits"}, {"F16", "tight"}, {"Q8_0", "too big"}, {"Q2_K", nullptr}}));

  // A recommended runner name knows its size; another runner name does not.
  reply = models.call("model_options", {{"id", "qwen2.5-coder:32b"}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(compact((*reply)["options"]),
            R"([{"id":"qwen2.5-coder:32b","label":"32b","size":20000000000,"recommended":true,)"
            R"("fit":"too big"}])");
  reply = models.call("model_options", {{"id", "llama3.1:70b"}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE((*reply)["options"][0]["fit"].is_null());
  EXPECT_FALSE((*reply)["memory"].is_null());
}

}  // namespace
}  // namespace kelo::models
