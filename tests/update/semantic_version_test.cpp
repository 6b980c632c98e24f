/*
 * Checks how SemanticVersion reads and ranks version texts. One test walks a list from lowest to
 * highest and compares neighbours in both directions; the other feeds texts that must be refused
 * and compares the reason. The ranking matters to the updater, which installs a release only when
 * it is newer than the running one.
 */
#include <gtest/gtest.h>

#include "update/semantic_version.hpp"

namespace kelo::update {
namespace {

// A text that does not parse is recorded as a failure and stands in as 0.0.0, so the comparison
// around it can still run.
SemanticVersion version(std::string_view text) {
  auto parsed = SemanticVersion::parse(text);
  EXPECT_TRUE(parsed) << text << ": " << parsed.error();
  return parsed.value_or(*SemanticVersion::parse("0.0.0"));
}

// Numbers rank by value, so 0.1.8 is below 0.1.10 and beta.2 below beta.11. A pre-release ranks
// below its release, and a numeric part below a word. The last major number is 2^64 - 1, the
// largest 64 bits can hold.
TEST(SemanticVersion, OrdersByPrecedence) {
  // Each is lower than the next, as semantic versioning ranks them.
  const char* ascending[] = {"0.1.7",
                             "0.1.8",
                             "0.1.10",
                             "0.2.0-alpha",
                             "0.2.0-alpha.1",
                             "0.2.0-alpha.beta",
                             "0.2.0-beta",
                             "0.2.0-beta.2",
                             "0.2.0-beta.11",
                             "0.2.0-rc.1",
                             "0.2.0",
                             "1.0.0",
                             "18446744073709551615.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(version(ascending[i]), version(ascending[i + 1]))
        << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(version(ascending[i + 1]), version(ascending[i]));
  }
  // Build metadata takes no part in the comparison.
  EXPECT_EQ(version("1.2.3+build.5"), version("1.2.3"));
  EXPECT_EQ(version("1.2.3-rc.1+a"), version("1.2.3-rc.1+b"));
}

TEST(SemanticVersion, RefusesWhatIsNotAVersion) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "the version is empty"},
      {"1", "the minor number is missing"},
      {"1.2", "the patch number is missing"},
      {"1.2.3.4", "the patch part \"3.4\" is not a number"},
      {"01.2.3", "the major number has a leading zero"},
      {"1.x.3", "the minor part \"x\" is not a number"},
      {"1.2.3-", "the pre-release has an empty part"},
      {"1.2.3-rc..1", "the pre-release has an empty part"},
      {"1.2.3-rc.01", "the pre-release number has a leading zero"},
      {"1.2.3-rc_1",
       "the pre-release part \"rc_1\" holds a character other than letters, digits "
       "and \"-\""},
      {"1.2.3+", "the build metadata has an empty part"},
      {"99999999999999999999.0.0", "the major number is too large"},
      {" 1.2.3", "the major part \" 1\" is not a number"},
  };
  for (const auto& [text, reason] : cases) {
    const auto parsed = SemanticVersion::parse(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), reason) << text;
  }
}

}  // namespace
}  // namespace kelo::update
