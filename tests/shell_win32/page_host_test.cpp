// The page host through a fake web view: the bridge between the page and the command table, the
// events held until the page listens, the page's answers, and the navigation and new-window
// rules. Then WebView2Loader.dll for real, which finds no runtime under Wine.
#include <windows.h>
// After windows.h.
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/page_assets.hpp"
#include "shell/win32/page_host.hpp"
#include "shell/win32/web_view.hpp"
#include "shell/win32/webview2_view.hpp"
#include "support/command_table.hpp"
#include "support/json.hpp"
#include "support/runtime.hpp"

namespace kelo::win32 {
namespace {

// What the page host asked of the view, and a way to play the page's part.
struct FakeState {
  WebViewEvents events;
  std::string origin;
  std::vector<std::string> scripts;
  std::vector<std::string> navigated;
  std::vector<Json> posted;
  std::vector<std::string> posted_text;
  double zoom = 1.0;
};

class FakeWebView final : public WebView {
 public:
  explicit FakeWebView(FakeState& state) : state_(state) {}
  void set_events(WebViewEvents events) override { state_.events = std::move(events); }
  void serve(std::string_view origin) override { state_.origin = std::string(origin); }
  void run_at_document_creation(std::string script) override {
    state_.scripts.push_back(std::move(script));
  }
  void navigate(std::string uri) override { state_.navigated.push_back(std::move(uri)); }
  void post_message(std::string json) override {
    state_.posted_text.push_back(json);
    auto parsed = parse_whole(json);
    ASSERT_TRUE(parsed) << json;
    state_.posted.push_back(std::move(*parsed));
  }
  double zoom() const override { return state_.zoom; }
  void set_zoom(double zoom) override { state_.zoom = zoom; }
  void set_bounds(RECT) override {}
  void set_visible(bool) override {}
  void focus() override {}

 private:
  FakeState& state_;
};

// Runs the UI thread's messages until `done` holds (each answer comes back through them).
template <class Done>
bool pump_until(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  return true;
}

class PageHostTest : public ::testing::Test {
 protected:
  PageHostTest() : commands_(runtime_) {
    commands_.add_at_once("echo", [](const Json& args) -> Reply { return OrderedJson(args); });
    commands_.add_at_once(
        "refuse", [](const Json&) -> Reply { return std::unexpected("That did not work."); });
    commands_.add("later", [](Json args) -> asio::awaitable<Reply> {
      co_return OrderedJson(args.value("text", std::string()));
    });
    PageHostOptions options;
    options.commands = &commands_;
    options.start_drag = [this] { ++drags_; };
    options.open_outside = [this](std::string_view uri) -> std::expected<void, std::string> {
      opened_.emplace_back(uri);
      return {};
    };
    host_ = PageHost::over(std::make_unique<FakeWebView>(view_), std::move(options));
  }

  // The page posts `message` from the document at `source`.
  void page_posts(const Json& message, std::string_view source = page_address) {
    view_.events.message(source, compact(message));
  }
  std::vector<Json> posted_of_kind(std::string_view kind) const {
    std::vector<Json> out;
    for (const auto& message : view_.posted) {
      if (message.value("kind", "") == kind) out.push_back(message);
    }
    return out;
  }

  Runtime runtime_;
  CommandTable commands_;
  FakeState view_;
  int drags_ = 0;
  std::vector<std::string> opened_;
  std::unique_ptr<PageHost> host_;
};

TEST_F(PageHostTest, ServesItsOriginInjectsTheBridgeAndLoadsThePage) {
  EXPECT_EQ(view_.origin, page_origin);
  ASSERT_EQ(view_.scripts.size(), 1u);
  EXPECT_NE(view_.scripts[0].find("window.chrome.webview"), std::string::npos);
  EXPECT_NE(view_.scripts[0].find("__KELO__"), std::string::npos);
  EXPECT_EQ(view_.navigated, std::vector<std::string>{std::string(page_address)});
}

TEST_F(PageHostTest, ACallReachesTheCommandTableAndItsAnswerComesBackUnderItsId) {
  ASSERT_TRUE(view_.events.navigation(page_address, false));
  page_posts({{"kind", "invoke"}, {"id", 7}, {"name", "later"}, {"args", {{"text", "slow"}}}});
  page_posts({{"kind", "invoke"}, {"id", 8}, {"name", "echo"}, {"args", {{"a", 1}}}});
  page_posts({{"kind", "invoke"}, {"id", 9}, {"name", "refuse"}});
  page_posts({{"kind", "invoke"}, {"id", 10}, {"name", "Echo"}});
  page_posts({{"kind", "invoke"}, {"id", 11}, {"name", 3}});
  ASSERT_TRUE(pump_until([&] { return posted_of_kind("reply").size() == 5; }));
  std::map<int, Json> by_id;
  for (const auto& reply : posted_of_kind("reply")) by_id[reply.at("id").get<int>()] = reply;
  EXPECT_EQ(by_id.at(7).at("ok"), "slow");
  EXPECT_EQ(by_id.at(8).at("ok"), Json({{"a", 1}}));
  EXPECT_EQ(by_id.at(9).at("error"), "That did not work.");
  EXPECT_FALSE(by_id.at(9).contains("ok"));
  EXPECT_EQ(by_id.at(10).at("error"), "Command Echo not found");
  EXPECT_EQ(by_id.at(11).at("error"), "Kelo could not read that request.");
}

TEST_F(PageHostTest, MessagesFromAnyOtherOriginAreDropped) {
  for (const std::string_view source :
       {"https://kelo-panel.localhost.example/index.html", "https://example.com/",
        "http://kelo-panel.localhost/index.html", "about:blank", ""}) {
    page_posts({{"kind", "invoke"}, {"id", 1}, {"name", "echo"}}, source);
    page_posts({{"kind", "drag"}}, source);
  }
  // Had any been heard, its answer would be queued before this one.
  page_posts({{"kind", "invoke"}, {"id", 2}, {"name", "echo"}});
  ASSERT_TRUE(pump_until([&] { return !posted_of_kind("reply").empty(); }));
  ASSERT_EQ(posted_of_kind("reply").size(), 1u);
  EXPECT_EQ(posted_of_kind("reply")[0].at("id"), 2);
  EXPECT_EQ(drags_, 0);
  page_posts({{"kind", "drag"}});
  EXPECT_EQ(drags_, 1);
}

TEST_F(PageHostTest, EventsSentBeforeThePageListensArriveInOrderOnceItDoes) {
  ASSERT_TRUE(view_.events.navigation(page_address, false));
  host_->deliver("kelo://status", R"({"running":true,"paired":false})");
  host_->deliver("kelo-dismissed", "null");
  host_->deliver("kelo://approval-gone", R"("a1")");
  host_->deliver("kelo://broken", "{not json");
  EXPECT_TRUE(posted_of_kind("event").empty());
  page_posts({{"kind", "listening"}});
  host_->deliver("kelo://update-ready", R"("0.1.8")");
  const auto events = posted_of_kind("event");
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].at("name"), "kelo://status");
  EXPECT_EQ(events[0].at("payload"), Json({{"running", true}, {"paired", false}}));
  EXPECT_EQ(events[1].at("name"), "kelo-dismissed");
  EXPECT_TRUE(events[1].at("payload").is_null());
  EXPECT_EQ(events[2].at("payload"), "a1");
  EXPECT_EQ(events[3].at("name"), "kelo://update-ready");
  // A record's members reach the page in the order they were written.
  EXPECT_NE(view_.posted_text[0].find(R"("payload":{"running":true,"paired":false})"),
            std::string::npos)
      << view_.posted_text[0];
}

TEST_F(PageHostTest, APageLoadedAgainGetsTheEventsHeldForItAndNoAnswerMeantForTheOldOne) {
  ASSERT_TRUE(view_.events.navigation(page_address, false));
  page_posts({{"kind", "listening"}});
  // An answer still on its way when the page reloads belongs to a document that is gone.
  page_posts({{"kind", "invoke"}, {"id", 1}, {"name", "echo"}});
  ASSERT_TRUE(view_.events.navigation(page_address, false));
  host_->deliver("kelo://status", "{}");
  page_posts({{"kind", "invoke"}, {"id", 1}, {"name", "refuse"}});
  ASSERT_TRUE(pump_until([&] { return !posted_of_kind("reply").empty(); }));
  ASSERT_EQ(posted_of_kind("reply").size(), 1u);
  EXPECT_EQ(posted_of_kind("reply")[0].at("error"), "That did not work.");
  EXPECT_TRUE(posted_of_kind("event").empty());
  page_posts({{"kind", "listening"}});
  EXPECT_EQ(posted_of_kind("event").size(), 1u);
}

TEST_F(PageHostTest, AnswersThePageFromMemoryWithItsHeadersAndMissingFilesWith404) {
  const std::string origin(page_origin);
  std::optional<std::string> csp;
  for (const auto& header : page::answer_headers()) {
    if (header.name == "Content-Security-Policy") csp = std::string(header.value);
  }
  ASSERT_TRUE(csp);
  EXPECT_EQ(*csp,
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
            "connect-src 'self' ipc:");
  const auto header = [](const WebResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
      if (key == name) return std::optional<std::string>(value);
    }
    return std::optional<std::string>();
  };
  struct Case {
    std::string uri;
    int status;
    std::string type;
    std::string body_part;
  };
  const Case cases[] = {
      {origin + "/", 200, "text/html", "<!doctype html"},
      {origin + "/index.html", 200, "text/html", "<!doctype html"},
      {origin + "/index.html?x=1#top", 200, "text/html", "<!doctype html"},
      {origin + "/nothing.js", 404, "text/plain", ""},
      {origin + "/../index.html", 404, "text/plain", ""},
      {"https://example.com/index.html", 404, "text/plain", ""},
  };
  for (const auto& c : cases) {
    const WebResponse response = view_.events.resource(c.uri);
    EXPECT_EQ(response.status, c.status) << c.uri;
    EXPECT_FALSE(response.reason.empty()) << c.uri;
    EXPECT_EQ(header(response, "Content-Type"), c.type) << c.uri;
    EXPECT_EQ(header(response, "Content-Security-Policy"), csp) << c.uri;
    std::string start = response.body.substr(0, c.body_part.size());
    std::transform(start.begin(), start.end(), start.begin(), ::tolower);
    EXPECT_EQ(start, c.body_part) << c.uri;
    if (c.status == 404) {
      EXPECT_TRUE(response.body.empty());
    }
  }
  // The files the entry names are served whole, with the types they were embedded with.
  const WebResponse entry = view_.events.resource(origin + "/index.html");
  for (const auto& [attribute, type] :
       {std::pair{"src=\"./", "text/javascript"},
        std::pair{"stylesheet\" crossorigin href=\"./", "text/css"}}) {
    const auto at = entry.body.find(attribute);
    ASSERT_NE(at, std::string::npos) << attribute << "\n" << entry.body;
    const auto from = at + std::string_view(attribute).size();
    const std::string path = entry.body.substr(from, entry.body.find('"', from) - from);
    const WebResponse asset = view_.events.resource(origin + "/" + path);
    EXPECT_EQ(asset.status, 200) << path;
    EXPECT_EQ(header(asset, "Content-Type"), type) << path;
    EXPECT_GT(asset.body.size(), 1000u) << path;
  }
}

TEST_F(PageHostTest, OnlyThePageLoadsInPlaceAndLinksThePersonClicksFollowTheOutsideLinkRule) {
  const std::string origin(page_origin);
  struct Case {
    std::string uri;
    bool new_window;
    bool by_person;
    bool loads;
    std::optional<std::string> opened;
  };
  const Case cases[] = {
      {origin + "/index.html", false, false, true, {}},
      {"about:blank", false, false, true, {}},
      {origin + "/index.html", true, true, false, {}},
      {"https://example.com/a b", false, true, false, "https://example.com/a%20b"},
      {"HTTPS://Example.com/", true, true, false, "https://example.com/"},
      {"https://example.com/", false, false, false, {}},
      {"https://example.com/", true, false, false, {}},
      {"http://example.com/", true, true, false, {}},
      {"https://user:pw@example.com/", true, true, false, {}},
      {"file:///C:/Windows/notepad.exe", false, true, false, {}},
      {"https://kelo-panel.localhost.example/", false, true, false,
       "https://kelo-panel.localhost.example/"},
  };
  for (const auto& c : cases) {
    opened_.clear();
    if (c.new_window) {
      view_.events.new_window(c.uri, c.by_person);
    } else {
      EXPECT_EQ(view_.events.navigation(c.uri, c.by_person), c.loads) << c.uri;
    }
    if (c.opened) {
      EXPECT_EQ(opened_, std::vector<std::string>{*c.opened}) << c.uri;
    } else {
      EXPECT_TRUE(opened_.empty()) << c.uri;
    }
  }
}

TEST_F(PageHostTest, ZoomKeysStepThroughTheLevelsAndCtrl0GoesBack) {
  view_.events.control_key(ControlKey::zoom_in);
  EXPECT_DOUBLE_EQ(view_.zoom, 1.1);
  view_.events.control_key(ControlKey::zoom_in);
  EXPECT_DOUBLE_EQ(view_.zoom, 1.25);
  view_.events.control_key(ControlKey::zoom_reset);
  EXPECT_DOUBLE_EQ(view_.zoom, 1.0);
  for (int i = 0; i < 5; ++i) view_.events.control_key(ControlKey::zoom_out);
  EXPECT_DOUBLE_EQ(view_.zoom, 0.8);
}

TEST_F(PageHostTest, APageWhoseProcessEndedIsLoadedAgain) {
  view_.events.page_gone("exited");
  ASSERT_EQ(view_.navigated.size(), 2u);
  EXPECT_EQ(view_.navigated[1], page_address);
}

// The real loader, beside this program as beside kelo.exe. Wine has no WebView2 Runtime, so
// making the environment fails the way a Windows computer without one does.
TEST(WebView2Loader, WithoutARuntimeTheEnvironmentFailsAsMissingRuntime) {
  ASSERT_TRUE(std::filesystem::exists(loader_beside_program())) << loader_beside_program();
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  // A message-only window: the environment's failure comes before any view needs a shown one.
  HWND panel = CreateWindowExW(0, L"STATIC", L"panel", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(panel, nullptr);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const auto folder = std::filesystem::path(temp) / L"kelo-webview2-test";
  std::filesystem::create_directories(folder);
  // A debugging port asked for through the environment is not opened.
  SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                          L"--remote-debugging-port=9222");
  std::optional<PageHostFailure> failure;
  bool made = false;
  PageHostOptions options;
  options.user_data_folder = folder;
  PageHost::create(panel, std::move(options),
                   [&](std::expected<std::unique_ptr<PageHost>, PageHostFailure> host) {
                     made = true;
                     if (!host) failure = host.error();
                   });
  ASSERT_TRUE(pump_until([&] { return made; }));
  EXPECT_EQ(GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", nullptr, 0), 0u);
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->runtime_missing) << failure->sentence;
  EXPECT_EQ(static_cast<unsigned long>(failure->hresult), 0x80070002ul);
  EXPECT_NE(failure->sentence.find("no WebView2 Runtime is installed"), std::string::npos)
      << failure->sentence;
  // A loader that is not there is a different failure, never taken for a missing runtime.
  std::optional<PageHostFailure> no_loader;
  make_webview2_view(panel, folder, folder / L"WebView2Loader.dll",
                     [&](std::expected<std::unique_ptr<WebView>, PageHostFailure> view) {
                       if (!view) no_loader = view.error();
                     });
  ASSERT_TRUE(no_loader);
  EXPECT_FALSE(no_loader->runtime_missing);
  EXPECT_NE(no_loader->sentence.find("WebView2Loader.dll"), std::string::npos);
  DestroyWindow(panel);
  CoUninitialize();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace kelo::win32
