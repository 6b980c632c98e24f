// The web view on WebView2: WebView2Loader.dll loaded at run time from beside the program (mingw
// cannot link the SDK's static loader), the environment made with the given user data folder,
// and one controller in the panel. UI thread only, COM initialised single-threaded on it.
#pragma once

#include <windows.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>

#include "shell/win32/page_host.hpp"
#include "shell/win32/web_view.hpp"

namespace kelo::win32 {

using ViewMade = std::function<void(std::expected<std::unique_ptr<WebView>, PageHostFailure>)>;

// Makes the view as a child of `panel`, filling nothing until it is given bounds. `made` runs
// once on this thread: at once when the loader cannot be used or the making is refused at the
// start, later otherwise.
void make_webview2_view(HWND panel, const std::filesystem::path& user_data_folder,
                        const std::filesystem::path& loader, ViewMade made);

// WebView2Loader.dll beside the running program.
std::filesystem::path loader_beside_program();

// The failure for `hresult` in words; `runtime_missing` for the one that says no runtime is
// installed.
PageHostFailure view_failure(HRESULT hresult, std::string_view doing);

}  // namespace kelo::win32
