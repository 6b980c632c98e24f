/*
 * Runs read_release on whole JSON descriptions and check_rfc3339_date_time on single time texts,
 * and compares the outcome with tables of expected results. The first table covers both which
 * package is picked for a list of platform keys and which message a faulty description gives. The
 * time tables are split into texts that must pass and texts that must fail with a given reason.
 * Messages are compared in full, so rewording one in the reader means changing its row here.
 */
#include <gtest/gtest.h>

#include "update/release_description.hpp"
#include "update/rfc3339.hpp"

namespace kelo::update {
namespace {

// The order is the preference: the first key found under `platforms` wins, wherever it stands in
// the JSON.
const std::vector<std::string> keys{"linux-x86_64-tarball", "linux-x86_64"};

// One row of the table. One of `url` and `error` is set and the other is null; `url` decides which
// branch of the loop checks the row.
struct Case {
  const char* description;
  const char* url;  // the package chosen, or nothing when the reading fails
  // Read only when `url` is null.
  const char* error;
};

// A matching platform entry wins over the top-level package. The top level is used when
// `platforms` is absent or holds none of the keys; if it has no package either, the message lists
// the keys that were tried.
TEST(ReleaseDescription, ChoosesThisPlatformsPackageOrSaysWhatIsWrong) {
  // Once a platform entry is chosen it has to be complete: the row with a `url` in the entry and a
  // `signature` at the top level fails, so the two places are not mixed. A null `notes` or
  // `pub_date` counts as not given, while a value of the wrong type is an error even in a field
  // that is not needed to pick a package.
  const Case cases[] = {
      // The kind-specific key first, then the plain one, then the top-level package.
      {R"({"version":"0.2.0","platforms":{
           "linux-x86_64":{"url":"https://u/plain","signature":"s"},
           "linux-x86_64-tarball":{"url":"https://u/tarball","signature":"s"}}})",
       "https://u/tarball", nullptr},
      {R"({"version":"0.2.0","platforms":{
           "windows-x86_64":{"url":"https://u/win","signature":"s"},
           "linux-x86_64":{"url":"https://u/plain","signature":"s"}}})",
       "https://u/plain", nullptr},
      {R"({"version":"v0.2.0","notes":"n","pub_date":"2026-12-01T10:00:00Z",
           "url":"https://u/top","signature":"s"})",
       "https://u/top", nullptr},
      {R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"https://u/w","signature":"s"}},
           "url":"https://u/top","signature":"s"})",
       "https://u/top", nullptr},
      {R"({"version":"0.2.0","notes":null,"pub_date":null,"url":"https://u/top","signature":"s"})",
       "https://u/top", nullptr},
      // Faults of the description.
      {R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"https://u/w","signature":"s"}}})",
       nullptr,
       "none of the platforms `linux-x86_64-tarball`, `linux-x86_64` were found in the response "
       "`platforms` object"},
      {R"({"version":"0.2.0","signature":"s"})", nullptr,
       "the `url` field was not set on the updater response"},
      {R"({"version":"0.2.0","url":"https://u/top"})", nullptr,
       "the `signature` field was not set on the updater response"},
      {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"signature":"s"}}})", nullptr,
       "the `url` field was not set on the updater response"},
      {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"https://u"}},"signature":"s"})",
       nullptr, "the `signature` field was not set on the updater response"},
      {R"({"version":"0.2.0","platforms":{"linux-x86_64":"https://u"}})", nullptr,
       "invalid value for `platforms`: the entry `linux-x86_64` is not an object"},
      {R"({"version":"0.2.0","platforms":[]})", nullptr,
       "invalid value for `platforms`: invalid type: sequence, expected a map"},
      {R"({"url":"https://u","signature":"s"})", nullptr, "missing field `version`"},
      {R"({"version":2,"url":"https://u","signature":"s"})", nullptr,
       "invalid value for `version`: invalid type: integer `2`, expected a string"},
      {R"({"version":"2.0","url":"https://u","signature":"s"})", nullptr,
       "invalid value for `version`: the patch number is missing"},
      {R"({"version":"0.2.0","pub_date":"yesterday","url":"https://u","signature":"s"})", nullptr,
       "invalid value for `pub_date`: \"yesterday\": expected a date as YYYY-MM-DD"},
      {R"({"version":"0.2.0","pub_date":"2026-02-30T10:00:00Z","url":"u","signature":"s"})",
       nullptr, "invalid value for `pub_date`: \"2026-02-30T10:00:00Z\": the day is out of range"},
      {R"({"version":"0.2.0","url":5,"signature":"s"})", nullptr,
       "invalid value for `url`: invalid type: integer `5`, expected a string"},
      {R"({"version":"0.2.0","notes":["a"],"url":"u","signature":"s"})", nullptr,
       "invalid value for `notes`: invalid type: sequence, expected a string"},
      {R"(["0.2.0"])", nullptr, "the release description is not a JSON object but sequence"},
  };
  for (const auto& c : cases) {
    // Every row is well-formed JSON, so the faults under test are in its shape and values, not its
    // syntax.
    const auto release = read_release(Json::parse(c.description), keys);
    if (c.url != nullptr) {
      // The assertion ends the test on a failed reading, because the lines below dereference the
      // result. The message, with its call to error(), is built only when the assertion fails.
      ASSERT_TRUE(release) << c.description << ": " << release.error();
      EXPECT_EQ(release->package.url, c.url) << c.description;
      EXPECT_EQ(release->package.signature, "s");
      // Holds for the row with "v0.2.0" as well: the leading "v" is dropped when the version is
      // read.
      EXPECT_EQ(release->version.text(), "0.2.0");
    } else {
      ASSERT_FALSE(release) << c.description;
      EXPECT_EQ(release.error(), c.error) << c.description;
    }
  }
}

TEST(ReleaseDescription, ReadsPublicationTimesAsRfc3339) {
  // The edges that must pass: small "t" and "z", fractions of a second, the largest offset, and 29
  // February in a leap year. Second 60 is allowed where a leap second can fall, at 23:59 UTC;
  // 00:59:60+01:00 is that same moment told an hour ahead.
  const char* valid[] = {"2026-12-13T19:33:19Z",        "2026-12-13t19:33:19z",
                         "2026-12-13T19:33:19.123456Z", "2026-12-13T20:33:19+01:00",
                         "2024-02-29T00:00:00-23:59",   "2016-12-31T23:59:60Z",
                         "2017-01-01T00:59:60+01:00"};
  for (const auto* text : valid) {
    const auto checked = check_rfc3339_date_time(text);
    EXPECT_TRUE(checked) << text << ": " << checked.error();
  }
  // These mirror the valid rows: 2023 has no 29 February, and second 60 at 19:33 UTC is no leap
  // second. The offset needs its colon, and even one space after it is refused.
  const std::pair<const char*, const char*> invalid[] = {
      {"2026-12-13", "expected \"T\" between the date and the time"},
      {"2026-12-13 19:33:19Z", "expected \"T\" between the date and the time"},
      {"2026-13-01T00:00:00Z", "the month is out of range"},
      {"2023-02-29T00:00:00Z", "the day is out of range"},
      {"2026-12-13T24:00:00Z", "the hour is out of range"},
      {"2026-12-13T19:60:00Z", "the minute is out of range"},
      {"2026-12-13T19:33:60Z", "the second is out of range"},
      {"2026-12-13T19:33:19", "expected an offset (\"Z\", +hh:mm or -hh:mm) after the time"},
      {"2026-12-13T19:33:19+0100", "expected an offset as +hh:mm or -hh:mm"},
      {"2026-12-13T19:33:19.Z", "expected digits after the decimal point"},
      {"2026-12-13T19:33:19Z ", "unexpected text after the offset"},
      {"26-12-13T19:33:19Z", "expected a date as YYYY-MM-DD"},
  };
  for (const auto& [text, reason] : invalid) {
    const auto checked = check_rfc3339_date_time(text);
    ASSERT_FALSE(checked) << text;
    EXPECT_EQ(checked.error(), reason) << text;
  }
}

}  // namespace
}  // namespace kelo::update
