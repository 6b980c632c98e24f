// Every case of the Web Platform Tests' URL data: the address and each listed part must come out
// as browsers give them, and the inputs browsers refuse must be refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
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

TEST(UrlConformance, EveryWebPlatformTestCaseParsesAsBrowsersDo) {
  const auto cases = load_cases();
  ASSERT_TRUE(cases.is_array());
  std::vector<std::string> failures;
  std::size_t checked = 0;
  for (const auto& c : cases) {
    if (!c.is_object()) continue;  // comments between the cases
    ++checked;
    const auto input = c["input"].get<std::string>();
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
  EXPECT_GT(checked, 0u);
  std::string report;
  for (const auto& f : failures) report += f + "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << checked << " cases differ:\n"
                                << report;
}

}  // namespace
}  // namespace kelo::url
