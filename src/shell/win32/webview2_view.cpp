#include "shell/win32/webview2_view.hpp"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/wide_text_windows.hpp"
#include "shell/page_zoom.hpp"
#include "shell/win32/com_classes.hpp"
#include "support/log.hpp"

namespace kelo::win32 {

namespace {

using platform::narrow;
using platform::widen;

// The browser version the SDK in use was made for (its package is 1.0.2903.40).
constexpr wchar_t sdk_browser_version[] = L"131.0.2903.40";

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

// A string a WebView2 getter handed over, freed with CoTaskMemFree.
class ComText {
 public:
  ComText() = default;
  ~ComText() { CoTaskMemFree(text_); }
  ComText(const ComText&) = delete;
  ComText& operator=(const ComText&) = delete;
  LPWSTR* out() { return &text_; }
  std::string utf8() const { return text_ != nullptr ? narrow(text_) : std::string(); }

 private:
  LPWSTR text_ = nullptr;
};

// The system's text scale ("Make text bigger": 100 to 225 %), within the page's zoom bounds.
double system_text_scale() {
  DWORD percent = 100;
  DWORD size = sizeof(percent);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", L"TextScaleFactor",
                   RRF_RT_REG_DWORD, nullptr, &percent, &size) != ERROR_SUCCESS) {
    return 1.0;
  }
  return std::clamp(percent / 100.0, 1.0, page_zoom_max);
}

class WebView2View final : public WebView {
 public:
  WebView2View(HWND panel, ComPtr<ICoreWebView2Environment> environment,
               ComPtr<ICoreWebView2Controller> controller)
      : panel_(panel), environment_(std::move(environment)), controller_(std::move(controller)) {
    controller_->get_CoreWebView2(&view_);
    configure();
    listen();
    SetWindowSubclass(panel_, &WebView2View::panel_messages, reinterpret_cast<UINT_PTR>(this),
                      reinterpret_cast<DWORD_PTR>(this));
    follow_scale();
  }

  ~WebView2View() override {
    RemoveWindowSubclass(panel_, &WebView2View::panel_messages, reinterpret_cast<UINT_PTR>(this));
    view_->remove_WebResourceRequested(resource_token_);
    view_->remove_WebMessageReceived(message_token_);
    view_->remove_NavigationStarting(navigation_token_);
    view_->remove_NewWindowRequested(new_window_token_);
    view_->remove_ProcessFailed(process_token_);
    controller_->remove_AcceleratorKeyPressed(key_token_);
    controller_->remove_GotFocus(focus_token_);
    controller_->Close();
  }

  void set_events(WebViewEvents events) override { events_ = std::move(events); }

  void serve(std::string_view origin) override {
    const std::wstring filter = widen(std::string(origin) + "/*");
    view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  }

  void run_at_document_creation(std::string script) override {
    ++scripts_pending_;
    const std::wstring source = widen(script);
    const HRESULT started = view_->AddScriptToExecuteOnDocumentCreated(
        source.c_str(),
        callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT,
                 LPCWSTR>([this, alive = std::weak_ptr<bool>(alive_)](HRESULT result, LPCWSTR) {
          if (alive.expired()) return S_OK;
          if (FAILED(result)) log::kelo(view_failure(result, "adding the page's bridge").sentence);
          script_added();
          return S_OK;
        }).Get());
    if (FAILED(started)) {
      log::kelo(view_failure(started, "adding the page's bridge").sentence);
      script_added();
    }
  }

  void navigate(std::string uri) override {
    // The first document must not start before the scripts meant for it are in place.
    if (scripts_pending_ > 0) {
      waiting_address_ = std::move(uri);
      return;
    }
    const std::wstring address = widen(uri);
    if (const HRESULT result = view_->Navigate(address.c_str()); FAILED(result)) {
      log::kelo(view_failure(result, "loading the page").sentence);
    }
  }

  void post_message(std::string json) override {
    const std::wstring text = widen(json);
    view_->PostWebMessageAsJson(text.c_str());
  }

  double zoom() const override {
    double factor = 1.0;
    controller_->get_ZoomFactor(&factor);
    return factor;
  }
  void set_zoom(double zoom) override { controller_->put_ZoomFactor(zoom); }

  void set_bounds(RECT bounds) override {
    follow_scale();
    controller_->put_Bounds(bounds);
  }
  void set_visible(bool visible) override { controller_->put_IsVisible(visible ? TRUE : FALSE); }
  void focus() override { controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC); }

 private:
  void configure() {
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view_->get_Settings(&settings))) {
      settings->put_AreDefaultContextMenusEnabled(FALSE);
#ifdef KELO_AUTOMATION
      settings->put_AreDevToolsEnabled(TRUE);
#else
      settings->put_AreDevToolsEnabled(FALSE);
#endif
      settings->put_IsStatusBarEnabled(FALSE);
      settings->put_AreHostObjectsAllowed(FALSE);
      // Ctrl+= / Ctrl+− / Ctrl+0 are the program's (the AcceleratorKeyPressed handler), on the
      // same steps as on every system; the view's own zoom (and Ctrl+wheel) stays off.
      settings->put_IsZoomControlEnabled(FALSE);
      settings->put_IsWebMessageEnabled(TRUE);
      ComPtr<ICoreWebView2Settings3> settings3;
      if (SUCCEEDED(settings.As(&settings3))) {
        settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
      }
    }
    // The scale is the program's: the monitor's and the system's text scale together.
    if (SUCCEEDED(controller_.As(&controller3_))) {
      controller3_->put_ShouldDetectMonitorScaleChanges(FALSE);
    }
  }

  void listen() {
    const std::weak_ptr<bool> alive = alive_;
    view_->add_WebResourceRequested(
        callback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                 ICoreWebView2WebResourceRequestedEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
              return answer(args);
            })
            .Get(),
        &resource_token_);
    view_->add_WebMessageReceived(
        callback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                 ICoreWebView2WebMessageReceivedEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
              ComText source, json;
              if (FAILED(args->get_Source(source.out())) ||
                  FAILED(args->get_WebMessageAsJson(json.out()))) {
                return S_OK;
              }
              if (events_.message) events_.message(source.utf8(), json.utf8());
              return S_OK;
            })
            .Get(),
        &message_token_);
    view_->add_NavigationStarting(
        callback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                 ICoreWebView2NavigationStartingEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
              ComText uri;
              BOOL by_person = FALSE;
              args->get_Uri(uri.out());
              args->get_IsUserInitiated(&by_person);
              const bool allowed = events_.navigation && events_.navigation(uri.utf8(), by_person);
              if (!allowed) args->put_Cancel(TRUE);
              return S_OK;
            })
            .Get(),
        &navigation_token_);
    view_->add_NewWindowRequested(
        callback<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                 ICoreWebView2NewWindowRequestedEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
              // Handled with no window given: nothing opens (window.open answers null).
              args->put_Handled(TRUE);
              ComText uri;
              BOOL by_person = FALSE;
              args->get_Uri(uri.out());
              args->get_IsUserInitiated(&by_person);
              if (events_.new_window) events_.new_window(uri.utf8(), by_person);
              return S_OK;
            })
            .Get(),
        &new_window_token_);
    view_->add_ProcessFailed(
        callback<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                 ICoreWebView2ProcessFailedEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
              COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
              args->get_ProcessFailedKind(&kind);
              switch (kind) {
                case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
                  if (events_.page_gone) events_.page_gone("exited");
                  break;
                case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
                  if (events_.page_gone) events_.page_gone("stopped answering");
                  break;
                case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
                  log::kelo("the web view's browser process ended; the panel shows nothing more");
                  break;
                default:
                  break;
              }
              return S_OK;
            })
            .Get(),
        &process_token_);
    controller_->add_AcceleratorKeyPressed(
        callback<ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                 ICoreWebView2AcceleratorKeyPressedEventArgs*>(
            [this](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
              COREWEBVIEW2_KEY_EVENT_KIND kind{};
              UINT key = 0;
              args->get_KeyEventKind(&kind);
              args->get_VirtualKey(&key);
              // Ctrl alone (Shift allowed, for "+"), as the key goes down.
              if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN || GetKeyState(VK_CONTROL) >= 0 ||
                  GetKeyState(VK_MENU) < 0) {
                return S_OK;
              }
              ControlKey pressed;
              if (key == VK_OEM_PLUS || key == VK_ADD) {
                pressed = ControlKey::zoom_in;
              } else if (key == VK_OEM_MINUS || key == VK_SUBTRACT) {
                pressed = ControlKey::zoom_out;
              } else if (key == '0' || key == VK_NUMPAD0) {
                pressed = ControlKey::zoom_reset;
              } else {
                return S_OK;
              }
              args->put_Handled(TRUE);
              if (events_.control_key) events_.control_key(pressed);
              return S_OK;
            })
            .Get(),
        &key_token_);
    controller_->add_GotFocus(
        callback<ICoreWebView2FocusChangedEventHandler, ICoreWebView2Controller*,
                 IUnknown*>([this](ICoreWebView2Controller*, IUnknown*) {
          if (events_.focused) events_.focused();
          return S_OK;
        }).Get(),
        &focus_token_);
  }

  HRESULT answer(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    ComText uri;
    if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(uri.out()))) return S_OK;
    if (!events_.resource) return S_OK;
    const WebResponse response = events_.resource(uri.utf8());
    std::string headers;
    for (const auto& [name, value] : response.headers) {
      if (!headers.empty()) headers += "\r\n";
      headers += name + ": " + value;
    }
    ComPtr<IStream> body;
    body.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                                  static_cast<UINT>(response.body.size())));
    const std::wstring reason = widen(response.reason);
    const std::wstring header_text = widen(headers);
    ComPtr<ICoreWebView2WebResourceResponse> made;
    const HRESULT result = environment_->CreateWebResourceResponse(
        body.Get(), response.status, reason.c_str(), header_text.c_str(), &made);
    if (FAILED(result)) {
      log::kelo(view_failure(result, "answering the page").sentence);
      return S_OK;
    }
    args->put_Response(made.Get());
    return S_OK;
  }

  void script_added() {
    if (--scripts_pending_ == 0 && waiting_address_) {
      std::string address = std::move(*waiting_address_);
      waiting_address_.reset();
      navigate(std::move(address));
    }
  }

  // The monitor's scale (the panel's DPI) with the system's text scale on top: the page gets
  // fewer CSS pixels as either grows, as it does for a zoom.
  void follow_scale() {
    if (!controller3_) return;
    const UINT dpi = GetDpiForWindow(panel_);
    const double monitor = dpi > 0 ? dpi / 96.0 : 1.0;
    controller3_->put_RasterizationScale(monitor * system_text_scale());
  }

  static LRESULT CALLBACK panel_messages(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                         UINT_PTR, DWORD_PTR self) {
    const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
    if (message == WM_SETTINGCHANGE || message == WM_DPICHANGED) {
      reinterpret_cast<WebView2View*>(self)->follow_scale();
    }
    return result;
  }

  HWND panel_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2Controller3> controller3_;
  ComPtr<ICoreWebView2> view_;
  WebViewEvents events_;
  int scripts_pending_ = 0;
  std::optional<std::string> waiting_address_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  EventRegistrationToken resource_token_{}, message_token_{}, navigation_token_{},
      new_window_token_{}, process_token_{}, key_token_{}, focus_token_{};
};

// `made` once, whichever of the steps answers.
class Once {
 public:
  explicit Once(ViewMade made) : made_(std::move(made)) {}
  void operator()(std::expected<std::unique_ptr<WebView>, PageHostFailure> result) {
    if (!made_) return;
    auto made = std::move(made_);
    made_ = nullptr;
    made(std::move(result));
  }

 private:
  ViewMade made_;
};

}  // namespace

PageHostFailure view_failure(HRESULT hresult, std::string_view doing) {
  PageHostFailure failure;
  failure.hresult = hresult;
  failure.runtime_missing = hresult == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  char code[16];
  std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(hresult));
  std::string words;
  if (failure.runtime_missing) {
    words = "no WebView2 Runtime is installed";
  } else {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(hresult), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length > 0 && text != nullptr) words = narrow(std::wstring_view(text, length));
    if (text != nullptr) LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                              words.back() == '.')) {
      words.pop_back();
    }
    if (words.empty()) words = "an unknown failure";
  }
  failure.sentence = std::string(doing) + " failed: " + words + " (" + code + ")";
  return failure;
}

std::filesystem::path loader_beside_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L"WebView2Loader.dll";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path() / L"WebView2Loader.dll";
}

void make_webview2_view(HWND panel, const std::filesystem::path& user_data_folder,
                        const std::filesystem::path& loader, ViewMade made) {
  auto once = std::make_shared<Once>(std::move(made));
  // The loader stays for the life of the process: the environment's code runs from it.
  HMODULE module = LoadLibraryExW(loader.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    auto failure =
        view_failure(HRESULT_FROM_WIN32(GetLastError()), "loading " + narrow(loader.wstring()));
    (*once)(std::unexpected(std::move(failure)));
    return;
  }
  const auto create = reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  if (create == nullptr) {
    (*once)(std::unexpected(view_failure(HRESULT_FROM_WIN32(GetLastError()),
                                         "finding the web view's maker in the loader")));
    return;
  }
#ifndef KELO_AUTOMATION
  // The loader reads these from the environment and lets them override what is asked for here:
  // another browser build, another data folder, or switches such as a remote-debugging port,
  // which would open the page (and through it the commands) to any program on this computer.
  for (const wchar_t* name :
       {L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
        L"WEBVIEW2_USER_DATA_FOLDER", L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"}) {
    SetEnvironmentVariableW(name, nullptr);
  }
#endif
  ComPtr<ICoreWebView2EnvironmentOptions> options;
  options.Attach(new EnvironmentOptions(sdk_browser_version));
  const auto environment_made = callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                         HRESULT, ICoreWebView2Environment*>(
      [panel, once](HRESULT result, ICoreWebView2Environment* environment) {
        if (FAILED(result) || environment == nullptr) {
          (*once)(std::unexpected(
              view_failure(FAILED(result) ? result : E_FAIL, "making the web view's environment")));
          return S_OK;
        }
        ComPtr<ICoreWebView2Environment> kept(environment);
        const auto controller_made =
            callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                     ICoreWebView2Controller*>(
                [panel, once, kept](HRESULT result, ICoreWebView2Controller* controller) {
                  if (FAILED(result) || controller == nullptr) {
                    (*once)(std::unexpected(
                        view_failure(FAILED(result) ? result : E_FAIL, "making the web view")));
                    return S_OK;
                  }
                  (*once)(std::make_unique<WebView2View>(
                      panel, kept, ComPtr<ICoreWebView2Controller>(controller)));
                  return S_OK;
                });
        const HRESULT started =
            environment->CreateCoreWebView2Controller(panel, controller_made.Get());
        if (FAILED(started)) (*once)(std::unexpected(view_failure(started, "making the web view")));
        return S_OK;
      });
  const std::wstring folder = user_data_folder.wstring();
  const HRESULT started = create(nullptr, folder.c_str(), options.Get(), environment_made.Get());
  if (FAILED(started)) {
    (*once)(std::unexpected(view_failure(started, "making the web view's environment")));
  }
}

}  // namespace kelo::win32
