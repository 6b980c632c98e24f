/*
 * Checks that the page built into the program is complete and can be served from its embedded
 * assets alone. Starting at index.html, it collects the scripts and links the entry names, turns
 * each reference into an asset path, looks that up and unpacks it, then does the same for the
 * files named inside style sheets. Regular expressions stand in for an HTML parser, which suits a
 * small entry document.
 */
#include "shell/page_assets.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

// The whole of a gzip stream, or nothing if it is not one (or has bytes after its end).
std::optional<std::string> gunzip(std::string_view bytes) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib accept a gzip wrapper and nothing else, so raw or
  // zlib-wrapped data fails in the loop below.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    return std::nullopt;
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char buffer[16384];
  int result = Z_OK;
  // Each pass offers an empty buffer and appends what was filled: 20000 bytes of text arrive as
  // 16384 and then 3616. Input that is cut short or empty cannot loop forever, because inflate
  // returns Z_BUF_ERROR once it can make no progress, and that ends the loop without Z_STREAM_END.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!whole) {
    return std::nullopt;
  }
  return out;
}

// What the page asks for, written relative to its root: "./assets/a.js" and "/assets/a.js" both
// name "assets/a.js"; a reference relative to a style sheet in assets/ is resolved against it.
std::string asset_path(std::string reference, std::string_view base_folder) {
  // The base folder is joined by plain concatenation, so it must be empty or end in a slash.
  if (reference.starts_with("./")) {
    reference.erase(0, 2);
    return std::string(base_folder) + reference;
  }
  if (reference.starts_with("/")) {
    return reference.substr(1);
  }
  return std::string(base_folder) + reference;
}

// Returns the first capture group of each match, so the pattern must have one.
std::vector<std::string> matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1].str());
  }
  return found;
}

struct Loaded {
  const kelo::page::Asset* asset;
  std::string text;
};

// A failure recorded here does not stop the calling test, so callers check the asset pointer
// before using it. Data that does not unpack gives a valid pointer with empty text.
Loaded load(const std::string& path) {
  const auto* asset = kelo::page::find_asset(path);
  if (asset == nullptr) {
    ADD_FAILURE() << path << " is not embedded";
    return {nullptr, {}};
  }
  auto text = gunzip(asset->gzip_bytes);
  EXPECT_TRUE(text.has_value()) << path << " is not a whole gzip stream";
  return {asset, text.value_or("")};
}

TEST(PageAssets, EntryIsADocumentWithItsOwnScriptAndStyle) {
  const auto entry = load("index.html");
  ASSERT_NE(entry.asset, nullptr);
  EXPECT_EQ(entry.asset->mime_type, "text/html");
  EXPECT_NE(entry.text.find("<!doctype html>"), std::string::npos);

  // Under the page's content security policy an inline script never runs: every script of the
  // entry must be a file of its own, embedded beside it.
  const std::regex script_tag(R"(<script\b([^>]*)>)", std::regex::icase);
  const auto scripts = matches(entry.text, script_tag);
  ASSERT_FALSE(scripts.empty()) << "the entry loads no script";
  const std::regex src(R"re(\bsrc="([^"]+)")re");
  std::vector<std::string> references;
  for (const auto& attributes : scripts) {
    std::smatch m;
    // A script tag without a src stops the test here, before m[1] is read.
    ASSERT_TRUE(std::regex_search(attributes, m, src)) << "inline script: " << attributes;
    references.push_back(m[1].str());
  }
  for (const auto& href : matches(entry.text, std::regex(R"re(<link\b[^>]*\bhref="([^"]+)")re"))) {
    if (!href.starts_with("data:")) {
      references.push_back(href);
    }
  }

  bool has_style = false;
  for (const auto& reference : references) {
    // The entry sits at the root, so its references resolve against an empty base.
    const auto path = asset_path(reference, "");
    const auto loaded = load(path);
    ASSERT_NE(loaded.asset, nullptr);
    EXPECT_FALSE(loaded.text.empty()) << path;
    if (path.ends_with(".woff2")) {
      EXPECT_EQ(loaded.asset->mime_type, "font/woff2") << path;
    }
    if (path.ends_with(".js")) {
      EXPECT_EQ(loaded.asset->mime_type, "text/javascript") << path;
    }
    if (path.ends_with(".css")) {
      EXPECT_EQ(loaded.asset->mime_type, "text/css") << path;
      has_style = true;
      // Fonts and images the style sheet names are embedded too.
      const auto folder = path.substr(0, path.rfind('/') + 1);
      const std::regex url(R"re(url\(\s*"?([^")]+)"?\s*\))re");
      for (const auto& target : matches(loaded.text, url)) {
        if (target.starts_with("data:")) {
          continue;
        }
        // The folder keeps its slash: assets/a.css gives "assets/". For a path without one, rfind
        // gives npos, adding 1 wraps to 0, and the base is empty.
        const auto target_path = asset_path(target, folder);
        const auto* font = kelo::page::find_asset(target_path);
        ASSERT_NE(font, nullptr) << path << " names " << target_path;
        EXPECT_TRUE(gunzip(font->gzip_bytes).has_value()) << target_path;
      }
    }
  }
  EXPECT_TRUE(has_style) << "the entry links no style sheet";
}

TEST(PageAssets, LookupIsByExactPathOnly) {
  ASSERT_NE(kelo::page::find_asset("index.html"), nullptr);
  // Near misses in case, leading or trailing slash, extension and parent steps must all find
  // nothing, as no normalising is expected of the lookup.
  for (const char* path : {"", "/index.html", "INDEX.HTML", "index.htm", "index.html/", "assets",
                           "assets/", "../index.html", "missing.js"}) {
    EXPECT_EQ(kelo::page::find_asset(path), nullptr) << '"' << path << '"';
  }
}

}  // namespace
