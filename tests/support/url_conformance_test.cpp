// Every case of the Web Platform Tests' URL data: the address and each listed part must come out
// as browsers give them, and the inputs browsers refuse must be refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "common/wine.hpp"
#include "support/json.hpp"
#include "support/url.hpp"

namespace kelo::url {
namespace {

// The data is JavaScript strings, which may hold lone surrogates; a browser turns each into
// U+FFFD before parsing, and so does this reader (the JSON library refuses them).
std::string replace_lone_surrogates(const std::string& text) {
  auto code_at = [&](std::size_t i) -> long {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    return std::stol(text.substr(i + 2, 4), nullptr, 16);
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    const long code = code_at(i);
    if (code < 0) {
      out += text.substr(i, 2);
      i += 2;
      continue;
    }
    const long next = code_at(i + 6);
    if (code >= 0xD800 && code <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      out += text.substr(i, 12);
      i += 12;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      out += "\\uFFFD";
      i += 6;
    } else {
      out += text.substr(i, 6);
      i += 6;
    }
  }
  return out;
}

Json load_cases() {
  const auto path = std::filesystem::path(KELO_CONFORMANCE_DIR) / "url" / "urltestdata.json";
  return Json::parse(replace_lone_surrogates(test::read_file(path)));
}

// What differs between the parsed address and the expected record; empty when all agree.
std::string differences(const Json& expected, const Url& url) {
  const std::pair<const char*, std::string> parts[] = {
      {"href", url.href()},       {"protocol", url.protocol()}, {"username", url.username},
      {"password", url.password}, {"host", url.host_text()},    {"hostname", url.hostname()},
      {"port", url.port_text()},  {"pathname", url.pathname()}, {"search", url.search()},
      {"hash", url.hash()},       {"origin", url.origin()},
  };
  std::string out;
  for (const auto& [name, actual] : parts) {
    if (!expected.contains(name)) continue;
    const auto want = expected[name].get<std::string>();
    if (want != actual)
      out += std::string(" ") + name + "=" + Json(actual).dump() + " want " + Json(want).dump();
  }
  return out;
}

// Checks every case `wanted` picks; `checked` counts them.
std::vector<std::string> failures_among(const Json& cases, bool (*wanted)(std::string_view),
                                        std::size_t& checked) {
  std::vector<std::string> failures;
  for (const auto& c : cases) {
    if (!c.is_object()) continue;  // comments between the cases
    const auto input = c["input"].get<std::string>();
    if (!wanted(input)) continue;
    ++checked;
    std::optional<Url> base;
    if (c["base"].is_string()) base = parse(c["base"].get<std::string>());
    const bool want_failure = c.value("failure", false);
    const auto label = Json(input).dump() + " against " + c["base"].dump() + ":";
    // A case whose base does not parse expects failure.
    const auto url =
        c["base"].is_string() && !base ? std::nullopt : parse(input, base ? &*base : nullptr);
    if (want_failure) {
      if (url) failures.push_back(label + " parsed as " + url->href() + ", want failure");
      continue;
    }
    if (!url) {
      failures.push_back(label + " failed, want " + c["href"].get<std::string>());
      continue;
    }
    if (const auto diff = differences(c, *url); !diff.empty()) failures.push_back(label + diff);
    // What we write must read back as the same address.
    const auto again = parse(url->href());
    if (!again || again->href() != url->href()) {
      failures.push_back(label + " does not read back from " + url->href());
    }
  }
  return failures;
}

std::string report_of(const std::vector<std::string>& failures) {
  std::string report;
  for (const auto& f : failures) report += f + "\n";
  return report;
}

#ifdef _WIN32
// A case with a deviation character (ß, final sigma, the zero-width joiners), which IDNA2003's
// transitional processing maps away and UTS #46's nontransitional processing keeps.
bool has_deviation_character(std::string_view input) {
  for (const std::string_view deviation : {"\u00DF", "\u03C2", "\u200C", "\u200D"}) {
    if (input.find(deviation) != std::string_view::npos) return true;
  }
  return false;
}

bool without_deviation_character(std::string_view input) {
  return !has_deviation_character(input);
}
#else
bool any_case(std::string_view) {
  return true;
}
#endif

TEST(UrlConformance, EveryWebPlatformTestCaseParsesAsBrowsersDo) {
  const auto cases = load_cases();
  ASSERT_TRUE(cases.is_array());
  std::size_t checked = 0;
#ifdef _WIN32
  // On Windows the deviation characters have a test of their own (below), which Wine skips.
  const auto failures = failures_among(cases, without_deviation_character, checked);
#else
  const auto failures = failures_among(cases, any_case, checked);
#endif
  EXPECT_GT(checked, 0u);
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << checked << " cases differ:\n"
                                << report_of(failures);
}

#ifdef _WIN32
TEST(UrlConformance, DeviationCharactersAreKeptNotMappedAway) {
  if (test::under_wine()) {
    GTEST_SKIP() << "Wine's IdnToAscii maps the deviation characters away (IDNA2003: \"fa\u00DF\" "
                    "becomes \"fass\"), where Windows keeps them as UTS #46 does";
  }
  std::size_t checked = 0;
  const auto failures = failures_among(load_cases(), has_deviation_character, checked);
  EXPECT_GT(checked, 0u);
  EXPECT_TRUE(failures.empty()) << report_of(failures);
}
#endif

}  // namespace
}  // namespace kelo::url
