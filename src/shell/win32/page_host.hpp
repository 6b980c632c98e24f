// The page inside the panel: a WebView2 filling the panel's client area, the embedded page
// served to it from memory, and the bridge between the page and the command table.
// UI thread only (the thread that made the panel, COM initialised single-threaded on it).
#pragma once

#include <windows.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "support/command_table.hpp"

namespace kelo::win32 {

class WebView;

struct PageHostOptions {
  const CommandTable* commands = nullptr;
  // The web view's user data folder, under %LOCALAPPDATA%\Kelo\ (made by the caller).
  std::filesystem::path user_data_folder;
  // The page's drag region was pressed: the panel follows the pointer until release.
  std::function<void()> start_drag;
  // The panel came forward or took the focus through the view (a click into the page).
  std::function<void()> focused;
  // Hands a link the person clicked, once the outside-link rule let it through, to the system's
  // default handler; the error is the system's text. Unset: the platform's default handler.
  std::function<std::expected<void, std::string>(std::string_view uri)> open_outside;
};

struct PageHostFailure {
  long hresult = 0;              // the HRESULT the web view's making failed with
  bool runtime_missing = false;  // no WebView2 Runtime is installed (0x80070002)
  std::string sentence;          // the failure in words, for the log line
};

class PageHost {
 public:
  using Made = std::function<void(std::expected<std::unique_ptr<PageHost>, PageHostFailure>)>;

  // Loads WebView2Loader.dll from beside the program, makes the environment and the view as a
  // child of `panel`, and starts loading the page. `made` runs once, on the UI thread: before
  // `create` returns when the loader cannot be used, later otherwise. The view fills nothing
  // until the first `fit`.
  static void create(HWND panel, PageHostOptions options, Made made);

  // The same page host over a view already made (the WebView2 adapter's, or a test's fake):
  // serves the page, installs the bridge and starts loading the page.
  static std::unique_ptr<PageHost> over(std::unique_ptr<WebView> view, PageHostOptions options);

  virtual ~PageHost() = default;
  // Hands an event to the page; events sent before the page listens are kept and delivered
  // in order once it does.
  virtual void deliver(std::string_view event, std::string_view payload) = 0;
  // The view fills `bounds` (client pixels of the panel); called on every WM_SIZE / DPI change.
  virtual void fit(RECT bounds) = 0;
  // Gives the keyboard focus to the page.
  virtual void focus() = 0;
  // The panel is shown or hidden (the view stops drawing while hidden).
  virtual void set_visible(bool visible) = 0;
};

// The page's origin and its entry's address.
inline constexpr std::string_view page_origin = "https://kelo-panel.localhost";
inline constexpr std::string_view page_address = "https://kelo-panel.localhost/index.html";

}  // namespace kelo::win32
