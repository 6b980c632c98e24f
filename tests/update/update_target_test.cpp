/*
 * Checks how an update endpoint pattern becomes a URL, which platform keys are looked up, and what
 * the built-in settings say about the running copy. An UpdateTarget carries the values:
 * expand_endpoint puts its fields into a pattern, and platform_keys joins them into lookup keys.
 * The last test reads the real build and location, so its expected result differs by system.
 */
#include <gtest/gtest.h>

#include "kelo/settings.hpp"
#include "platform/paths.hpp"
#include "support/build_system.hpp"
#include "update/update_target.hpp"
#include "update/updater.hpp"

namespace kelo::update {
namespace {

TEST(UpdateEndpoint, FillsThePlaceholdersRawOrPercentEncoded) {
  UpdateTarget target;
  target.target = "linux";
  target.arch = "x86_64";
  target.bundle_type = "tarball";
  target.current_version = "0.1.7";
  // The base works with or without its final slash: both forms give exactly one slash before
  // "download".
  EXPECT_EQ(expand_endpoint(endpoint_pattern("https://updates.example/"), target),
            "https://updates.example/download/update/linux/x86_64/0.1.7");
  EXPECT_EQ(expand_endpoint(endpoint_pattern("http://127.0.0.1:9"), target),
            "http://127.0.0.1:9/download/update/linux/x86_64/0.1.7");
  // Each brace may be raw or percent-encoded on its own, in either hex case, so "{%7Barch}}" still
  // counts. Unknown names and unclosed braces stay as written, "%7B" included. In "{{{{arch}}}}"
  // only the inner pair is used up, leaving "{{x86_64}}".
  const std::pair<const char*, const char*> cases[] = {
      {"https://u/%7B%7Btarget%7D%7D/%7b%7barch%7d%7d/{{current_version}}",
       "https://u/linux/x86_64/0.1.7"},
      {"https://u/{{bundle_type}}?v={{current_version}}", "https://u/tarball?v=0.1.7"},
      {"https://u/{%7Barch}}/{{unknown}}/{{arch}/%7B", "https://u/x86_64/{{unknown}}/{{arch}/%7B"},
      {"https://u/{{{{arch}}}}", "https://u/{{x86_64}}"},
  };
  for (const auto& [pattern, url] : cases) EXPECT_EQ(expand_endpoint(pattern, target), url);
}

TEST(UpdateEndpoint, LooksUpThePackageKindsKeyThenThePlainOne) {
  UpdateTarget target;
  // Only the architecture is set, so the system and bundle type checked below are the defaults of
  // UpdateTarget.
  target.arch = "aarch64";
  // This copy's system and package kind: a tarball on Linux, its installer's kind on Windows.
  const std::string system(build_system);
  const std::string kind = system == "windows" ? "nsis" : "tarball";
  EXPECT_EQ(target.bundle_type, kind);
  // Order matters: on Linux "linux-aarch64-tarball" comes before the more general "linux-aarch64".
  EXPECT_EQ(target.platform_keys(),
            (std::vector<std::string>{system + "-aarch64-" + kind, system + "-aarch64"}));
  EXPECT_FALSE(build_architecture().empty());
}

TEST(UpdateEndpoint, BuiltInSettingsDescribeThisCopy) {
  const auto settings = UpdaterSettings::built_in();
  EXPECT_EQ(settings.target.current_version, settings::version);
  EXPECT_EQ(settings.target.arch, build_architecture());
#ifdef _WIN32
  // Its installer replaces the program wherever it runs from.
  ASSERT_TRUE(settings.install) << settings.install.error();
  EXPECT_EQ(settings.install->program, platform::running_executable());
  EXPECT_TRUE(settings.install->replaceable());
#else
  // A program run from its build folder has no install to replace.
  ASSERT_FALSE(settings.install);
  EXPECT_EQ(settings.install.error(), "this copy of Kelo is not installed (it runs from " +
                                          platform::executable_folder().string() +
                                          "), so it cannot update itself");
#endif
}

}  // namespace
}  // namespace kelo::update
