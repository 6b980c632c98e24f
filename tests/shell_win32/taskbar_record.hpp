// A stand-in for the taskbar: it keeps every message the tray sends it (Shell_NotifyIconW's, in
// order) and takes each one, or refuses all while `refusing`. Under Wine without a display there
// is no taskbar to take the icon.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "shell/win32/tray.hpp"

namespace kelo::win32::test {

struct TaskbarRecord {
  struct Sent {
    DWORD message;
    NOTIFYICONDATAW data;
  };
  std::vector<Sent> sent;
  bool refusing = false;

  TrayNotify notify() {
    return [this](DWORD message, NOTIFYICONDATAW& data) {
      sent.push_back(Sent{message, data});
      return !refusing;
    };
  }
  // The messages of one kind, in order.
  std::vector<NOTIFYICONDATAW> of(DWORD message) const {
    std::vector<NOTIFYICONDATAW> found;
    for (const auto& one : sent) {
      if (one.message == message) found.push_back(one.data);
    }
    return found;
  }
};

// The menu's items as "text" (a separator reads "-", a disabled item ends with " (off)").
inline std::vector<std::wstring> menu_items(HMENU menu) {
  std::vector<std::wstring> items;
  const int count = ::GetMenuItemCount(menu);
  for (int at = 0; at < count; ++at) {
    wchar_t text[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 127;
    ::GetMenuItemInfoW(menu, static_cast<UINT>(at), TRUE, &info);
    if (info.fType & MFT_SEPARATOR) {
      items.emplace_back(L"-");
      continue;
    }
    std::wstring item(text);
    if (info.fState & MFS_DISABLED) item += L" (off)";
    items.push_back(item);
  }
  return items;
}

}  // namespace kelo::win32::test
