// The page's frame as the shell serves it: compressed assets inflated exactly, the event
// delivery script immune to what a payload contains, and which links may leave the panel.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/page_view.hpp"

namespace kelo::gtk {
namespace {

std::string gzip(std::string_view text) {
  GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, 9);
  GInputStream* source = g_memory_input_stream_new_from_data(text.data(), text.size(), nullptr);
  GInputStream* compressed = g_converter_input_stream_new(source, G_CONVERTER(compressor));
  std::string out;
  char buffer[4096];
  for (;;) {
    const gssize got = g_input_stream_read(compressed, buffer, sizeof(buffer), nullptr, nullptr);
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  g_object_unref(compressed);
  g_object_unref(source);
  g_object_unref(compressor);
  return out;
}

TEST(PageAssets, InflateGivesBackTheExactBytes) {
  std::string large;
  for (int i = 0; i < 20000; ++i) large += "line " + std::to_string(i) + " \xe2\x9c\x93\n";
  for (const std::string& original : {std::string(), std::string("<!doctype html>"), large}) {
    const auto inflated = inflate_gzip(gzip(original));
    ASSERT_TRUE(inflated.has_value());
    EXPECT_EQ(*inflated, original);
  }
}

TEST(PageAssets, DamagedBytesAreAnErrorNotATruncatedFile) {
  std::string damaged = gzip("<!doctype html><title>Kelo</title>");
  damaged[damaged.size() / 2] ^= 0x55;
  std::string error;
  EXPECT_FALSE(inflate_gzip(damaged, &error).has_value());
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(inflate_gzip("not gzip at all").has_value());
}

TEST(PageAssets, OnlyThePagesOwnOriginCounts) {
  EXPECT_TRUE(is_page_address(page_address));
  EXPECT_TRUE(is_page_address("kelo-panel://app/assets/index-1.js"));
  EXPECT_FALSE(is_page_address("kelo-panel://elsewhere/index.html"));
  EXPECT_FALSE(is_page_address("https://app/index.html"));
  EXPECT_FALSE(is_page_address("kelo://show"));
}

TEST(BridgeDelivery, EventNameAndPayloadStayStringLiterals) {
  EXPECT_EQ(Bridge::delivery_script("kelo://status", R"({"a":1})"),
            R"(window.__KELO__ && window.__KELO__._deliver("kelo://status", "{\"a\":1}");)");
  // Quotes, a closing script tag, line and paragraph separators and a bare line break cannot
  // end the literal early.
  const std::string hostile = "\"); alert(1); (\"</script>\xe2\x80\xa8\xe2\x80\xa9\n";
  const std::string script = Bridge::delivery_script(hostile, hostile);
  EXPECT_EQ(script.find('\n'), std::string::npos);
  EXPECT_EQ(script.find("\xe2\x80\xa8"), std::string::npos);
  EXPECT_NE(script.find(R"(\"); alert(1); (\"</script>\u2028\u2029\n)"), std::string::npos);
  // Bytes that are not UTF-8 are replaced rather than dropping the event.
  EXPECT_NE(Bridge::delivery_script("e", "\xff").find("\\ufffd"), std::string::npos);
}

TEST(PageLinks, OnlyThePageLoadsAndOnlyWhatOpenUrlWouldOpenLeavesWhenThePersonAsks) {
  struct Case {
    const char* uri;
    bool new_window;
    bool by_person;
    NavigationChoice choice;
  };
  const auto load = NavigationChoice{true, std::nullopt, std::nullopt};
  const auto nothing = NavigationChoice{};
  const auto open = [](const char* address) {
    return NavigationChoice{false, address, std::nullopt};
  };
  const auto refused = [](const char* sentence) {
    return NavigationChoice{false, std::nullopt, sentence};
  };
  const Case cases[] = {
      {"kelo-panel://app/index.html", false, false, load},
      {"kelo-panel://app/assets/index-1.js", false, true, load},
      {"about:blank", false, false, load},
      // The page's own address is no reason for a second window.
      {"kelo-panel://app/index.html", true, true,
       refused("Only https links are opened from here.")},
      // A link clicked in place or for a new window (Ctrl, Shift or middle click, target=_blank,
      // window.open answering a click): in the form the rule writes it.
      {"HTTPS://Kelo.Example/a b", false, true, open("https://kelo.example/a%20b")},
      {"https://kelo.example/help", true, true, open("https://kelo.example/help")},
      {"http://kelo.example/", true, true, refused("Only https links are opened from here.")},
      {"mailto:help@kelo.example", true, true, refused("Only https links are opened from here.")},
      {"tel:+15551234", false, true, refused("Only https links are opened from here.")},
      {"file:///etc/passwd", true, true, refused("Only https links are opened from here.")},
      {"javascript:alert(1)", true, true, refused("Only https links are opened from here.")},
      {"kelo://show", false, true, refused("Only https links are opened from here.")},
      {"https://user:secret@kelo.example/", true, true,
       refused("That link carries credentials, so it was not opened.")},
      {"https://:secret@kelo.example/", false, true,
       refused("That link carries credentials, so it was not opened.")},
      {"", true, true, refused("That is not a link.")},
      // What a script starts on its own goes nowhere, not even through the rule.
      {"https://kelo.example/help", true, false, nothing},
      {"https://kelo.example/help", false, false, nothing},
      {"kelo-panel://elsewhere/index.html", false, false, nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.uri) + (c.new_window ? " new window" : " in place") +
                 (c.by_person ? " by the person" : " by a script"));
    EXPECT_EQ(PageView::choose(c.uri, c.new_window, c.by_person), c.choice);
  }
}

}  // namespace
}  // namespace kelo::gtk
