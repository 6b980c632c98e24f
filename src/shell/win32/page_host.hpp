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

struct PageHostOptions {
  const CommandTable* commands = nullptr;
  // The web view's user data folder, under %LOCALAPPDATA%\Kelo\ (made by the caller).
  std::filesystem::path user_data_folder;
  // The page's drag region was pressed: the panel follows the pointer until release.
  std::function<void()> start_drag;
  // The panel came forward or took the focus through the view (a click into the page).
  std::function<void()> focused;
};

struct PageHostFailure {
  long hresult = 0;          // the HRESULT the web view's making failed with
  bool runtime_missing = false;  // no WebView2 Runtime is installed (0x80070002)
  std::string sentence;      // the failure in words, for the log line
};

class PageHost {
 public:
  using Made = std::function<void(std::expected<std::unique_ptr<PageHost>, PageHostFailure>)>;

  // Loads WebView2Loader.dll from beside the program, makes the environment and the view as a
  // child of `panel`, and starts loading the page. `made` runs once, on the UI thread.
  static void create(HWND panel, PageHostOptions options, Made made);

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

}  // namespace kelo::win32
