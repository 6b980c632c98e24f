#include "shell/win32/tray.hpp"

#include <cwchar>

#include "kelo/settings.hpp"
#include "platform/system_error.hpp"
#include "platform/wide_text_windows.hpp"
#include "shell/icon_images.hpp"
#include "shell/tray_state_word.hpp"
#include "shell/win32/icon_handles.hpp"
#include "support/json.hpp"

namespace kelo::win32 {

namespace {

constexpr const wchar_t* class_name = L"KeloTray";
constexpr UINT icon_id = 1;

template <std::size_t N>
void copy_text(wchar_t (&into)[N], const std::wstring& text) {
  std::wcsncpy(into, text.c_str(), N - 1);
  into[N - 1] = L'\0';
}

int tray_icon_side() {
  return ::GetSystemMetricsForDpi(SM_CXSMICON, ::GetDpiForSystem());
}

}  // namespace

Tray::Tray(TrayActions actions, TrayNotify notify, TrayMenuChooser choose)
    : actions_(std::move(actions)), notify_(std::move(notify)), choose_(std::move(choose)) {
  if (!notify_) {
    notify_ = [](DWORD message, NOTIFYICONDATAW& data) {
      return ::Shell_NotifyIconW(message, &data) != FALSE;
    };
  }
  if (!choose_) {
    choose_ = [](HWND owner, HMENU menu) {
      POINT at{};
      ::GetCursorPos(&at);
      // The owner comes forward first, or the menu would not close when the person clicks
      // elsewhere.
      ::SetForegroundWindow(owner);
      const UINT chosen = static_cast<UINT>(
          ::TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_BOTTOMALIGN,
                             at.x, at.y, owner, nullptr));
      ::PostMessageW(owner, WM_NULL, 0, 0);
      return chosen;
    };
  }
  state_word_ = platform::widen(tray_starting_word);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = on_message;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = class_name;
  ::RegisterClassExW(&window_class);
  // A hidden top-level window, not a message-only one: only those hear Explorer's broadcast.
  window_ = ::CreateWindowExW(0, class_name, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              window_class.hInstance, this);
  taskbar_created_ = ::RegisterWindowMessageW(L"TaskbarCreated");
  const int side = tray_icon_side();
  icon_ = make_icon(icons::tray_png, icons::tray_png_size, side);
  update_icon_ = make_icon(icons::tray_update_png, icons::tray_update_png_size, side);
  if (window_ == nullptr) {
    failure_ = platform::system_text(static_cast<int>(::GetLastError()));
    return;
  }
  add();
}

Tray::~Tray() {
  if (window_ != nullptr) {
    NOTIFYICONDATAW data = base();
    send(NIM_DELETE, data);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
  if (icon_ != nullptr) ::DestroyIcon(icon_);
  if (update_icon_ != nullptr) ::DestroyIcon(update_icon_);
}

NOTIFYICONDATAW Tray::base() const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = icon_id;
  return data;
}

bool Tray::send(DWORD message, NOTIFYICONDATAW& data) {
  return notify_(message, data);
}

void Tray::add() {
  NOTIFYICONDATAW data = base();
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = callback_message;
  data.hIcon = update_label_ ? update_icon_ : icon_;
  copy_text(data.szTip, update_label_ ? *update_label_ : platform::widen(settings::product_name));
  if (!send(NIM_ADD, data)) {
    failure_ = "the taskbar did not take the icon";
    return;
  }
  data.uVersion = NOTIFYICON_VERSION_4;
  send(NIM_SETVERSION, data);
  failure_.reset();
}

LRESULT CALLBACK Tray::on_message(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<Tray*>(create->lpCreateParams)->window_ = window;
  }
  auto* self = reinterpret_cast<Tray*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, w, l);
  return self->handle(message, w, l);
}

LRESULT Tray::handle(UINT message, WPARAM w, LPARAM l) {
  if (message == taskbar_created_ && taskbar_created_ != 0) {
    add();  // Explorer started anew and forgot every icon
    return 0;
  }
  if (message != callback_message) return ::DefWindowProcW(window_, message, w, l);
  // Version 4: the event in the low word, the icon's id in the high word.
  switch (LOWORD(l)) {
    case NIN_SELECT:
    case NIN_KEYSELECT:
    case WM_LBUTTONUP:
      if (actions_.open) actions_.open();
      break;
    case WM_CONTEXTMENU:
    case WM_RBUTTONUP:
      open_menu();
      break;
    case NIN_BALLOONUSERCLICK:
      if (actions_.balloon_chosen) actions_.balloon_chosen();
      break;
    default:
      break;
  }
  return 0;
}

HMENU Tray::make_menu() const {
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuW(menu, MF_STRING | MF_GRAYED, state, state_word_.c_str());
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  const std::wstring open_label = L"Open " + platform::widen(settings::product_name);
  ::AppendMenuW(menu, MF_STRING, open, open_label.c_str());
  if (!machine_command_.empty()) ::AppendMenuW(menu, MF_STRING, machine, machine_label_.c_str());
  ::AppendMenuW(menu, MF_STRING, quit, L"Quit");
  if (update_label_) ::AppendMenuW(menu, MF_STRING, update, update_label_->c_str());
  return menu;
}

void Tray::open_menu() {
  HMENU menu = make_menu();
  const UINT chosen = choose_(window_, menu);
  ::DestroyMenu(menu);
  choose(chosen);
}

void Tray::choose(UINT item) {
  switch (item) {
    case open:
      if (actions_.open) actions_.open();
      break;
    case machine:
      if (actions_.machine && !machine_command_.empty()) actions_.machine(machine_command_);
      break;
    case quit:
      if (actions_.quit) actions_.quit();
      break;
    case update:
      if (actions_.update) actions_.update();
      break;
    default:
      break;
  }
}

void Tray::status_changed(std::string_view status_payload) {
  const auto status = parse_whole(status_payload);
  if (!status) return;
  state_word_ = platform::widen(tray_state_word(*status));
  const auto choice = tray_machine_choice(*status);
  machine_command_ = choice ? choice->command : std::string();
  machine_label_ = choice ? platform::widen(choice->label) : std::wstring();
}

void Tray::update_ready(const std::string& version) {
  update_label_ = platform::widen("Restart to update to " + version);
  set_icon_image();
}

void Tray::set_icon_image() {
  NOTIFYICONDATAW data = base();
  data.uFlags = NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.hIcon = update_label_ ? update_icon_ : icon_;
  copy_text(data.szTip, update_label_ ? *update_label_ : platform::widen(settings::product_name));
  send(NIM_MODIFY, data);
}

void Tray::show_balloon(const std::wstring& title, const std::wstring& body) {
  NOTIFYICONDATAW data = base();
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_USER;
  data.hBalloonIcon = icon_;
  copy_text(data.szInfoTitle, title);
  copy_text(data.szInfo, body);
  send(NIM_MODIFY, data);
}

void Tray::hide_balloon() {
  NOTIFYICONDATAW data = base();
  data.uFlags = NIF_INFO;  // an empty text takes the balloon away
  send(NIM_MODIFY, data);
}

}  // namespace kelo::win32
