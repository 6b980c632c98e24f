// The updater's requests against a loopback server: bodies capped as they arrive and addresses
// sent as written.
#include <gtest/gtest.h>

#include "common/run_sync.hpp"
#include "update/web_fetch.hpp"
#include "update_fixtures.hpp"

namespace kelo::update {
namespace {

namespace fs = std::filesystem;

// Members are destroyed in reverse order, so the server, which is built on the runtime, is gone
// before the runtime is.
struct WebFetch : ::testing::Test {
  Runtime runtime{1, 1};
  test::UpdateServer server{runtime};
  test::TempFolder folder;
};

TEST_F(WebFetch, AnEndlessBodyWithoutLengthStopsAtTheCap) {
  // With no length announced, the limit can't be checked up front. It has to be enforced by
  // counting bytes as they come in, or this request would never finish.
  server.put_endless("/description");
  const auto answer = test::run_sync(runtime, fetch_text(server.base_url() + "/description", 1000));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "could not fetch " + server.base_url() +
                                "/description: the answer is larger than 1000 bytes");

  server.put_endless("/package");
  const auto package = folder / "package";
  const auto status =
      test::run_sync(runtime, download_to_file(server.base_url() + "/package", package, 200'000));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "could not download " + server.base_url() +
                                "/package: the package is larger than 200000 bytes");
  // The cap holds for what reaches the disk too, not just for the reported error. file_size throws
  // when there is no file, so this line also relies on the partial download still being there
  // after the failure.
  EXPECT_LE(fs::file_size(package), 200'000u);
}

TEST_F(WebFetch, BodiesWithinTheCapArriveWhole) {
  server.put("/description", R"({"version":"1.0.0"})");
  // The body is exactly 19 bytes long, so this pins the cap as inclusive: a body equal to the
  // limit passes, and only a longer one fails.
  const auto answer = test::run_sync(runtime, fetch_text(server.base_url() + "/description", 19));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, R"({"version":"1.0.0"})");

  server.put("/gone", "", 404);
  const auto gone = test::run_sync(runtime, fetch_text(server.base_url() + "/gone", 19));
  // A 404 is an answer, not a fetch error. Callers must look at the status themselves before they
  // use the body.
  ASSERT_TRUE(gone) << gone.error();
  EXPECT_EQ(gone->status, 404);

  server.put("/package", std::string(5000, 'p'));
  const auto package = folder / "package";
  // Again the size equals the cap, 5000 bytes against 5000, this time for the path that writes to
  // a file.
  const auto status =
      test::run_sync(runtime, download_to_file(server.base_url() + "/package", package, 5000));
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 200);
  EXPECT_EQ(test::read_file(package), std::string(5000, 'p'));
}

TEST_F(WebFetch, AnAddressIsOneRequestNeverAPattern) {
  // Brackets and braces are pattern syntax to some download tools: [1-3] with {a,b} would expand
  // to 3 x 2 = 6 addresses. The server holds one path with these characters in it, and the list of
  // requests below must contain that path alone, unexpanded and unescaped.
  server.put("/packages/p[1-3]{a,b}.tar.gz", "one");
  const auto package = folder / "package";
  const auto status = test::run_sync(
      runtime, download_to_file(server.base_url() + "/packages/p[1-3]{a,b}.tar.gz", package, 100));
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 200);
  EXPECT_EQ(server.requested_paths(), std::vector<std::string>{"/packages/p[1-3]{a,b}.tar.gz"});
}

}  // namespace
}  // namespace kelo::update
