#include "shell/win32/folder_chooser.hpp"

#include <wrl/client.h>

#include <atomic>
#include <thread>

#include "platform/wide_text_windows.hpp"
#include "support/log.hpp"

namespace kelo::win32 {

using Microsoft::WRL::ComPtr;

namespace {

// Once the dialog is up (its first folder change is the dialog showing its starting folder): it
// gets a taskbar button of its own, since its owner, the panel, is hidden while it is open, and
// comes forward; a test's hook is told.
class ShownEvents final : public IFileDialogEvents {
 public:
  explicit ShownEvents(std::function<void(IFileOpenDialog&)> shown) : shown_(std::move(shown)) {}
  virtual ~ShownEvents() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (id == __uuidof(IUnknown) || id == __uuidof(IFileDialogEvents)) {
      *out = static_cast<IFileDialogEvents*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override {
    if (told_) return S_OK;
    told_ = true;
    ComPtr<IOleWindow> window;
    HWND handle = nullptr;
    if (SUCCEEDED(dialog->QueryInterface(IID_PPV_ARGS(&window))) &&
        SUCCEEDED(window->GetWindow(&handle)) && handle != nullptr) {
      ::SetWindowLongPtrW(handle, GWL_EXSTYLE,
                          ::GetWindowLongPtrW(handle, GWL_EXSTYLE) | WS_EX_APPWINDOW);
      ::SetForegroundWindow(handle);
    }
    ComPtr<IFileOpenDialog> open;
    if (shown_ && SUCCEEDED(dialog->QueryInterface(IID_PPV_ARGS(&open)))) shown_(*open.Get());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*,
                                             FDE_SHAREVIOLATION_RESPONSE*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*,
                                        FDE_OVERWRITE_RESPONSE*) override {
    return S_OK;
  }

 private:
  std::atomic<ULONG> count_{1};
  std::function<void(IFileOpenDialog&)> shown_;
  bool told_ = false;
};

std::optional<std::string> ask(const FolderChooserOptions& options) {
  ComPtr<IFileOpenDialog> dialog;
  HRESULT result = ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&dialog));
  if (FAILED(result)) {
    log::kelo("the folder chooser could not be made: error " + std::to_string(result));
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS flags = 0;
  dialog->GetOptions(&flags);
  dialog->SetOptions(flags | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                     FOS_NOCHANGEDIR);
  dialog->SetTitle(platform::widen(options.title).c_str());
  DWORD cookie = 0;
  auto* events = new ShownEvents(options.shown);
  const bool advised = SUCCEEDED(dialog->Advise(events, &cookie));
  events->Release();
  result = dialog->Show(options.owner);
  if (advised) dialog->Unadvise(cookie);
  if (FAILED(result)) return std::nullopt;  // cancelled, or closed without a choice
  ComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(&item))) return std::nullopt;
  wchar_t* path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  std::string chosen = platform::narrow(path);
  ::CoTaskMemFree(path);
  return chosen;
}

}  // namespace

void choose_folder(FolderChooserOptions options,
                   std::function<void(std::optional<std::string>)> done) {
  std::thread([options = std::move(options), done = std::move(done)] {
    // The dialog wants a single-threaded apartment of its own thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    auto chosen = ask(options);
    if (SUCCEEDED(com)) ::CoUninitialize();
    if (done) done(std::move(chosen));
  }).detach();
}

}  // namespace kelo::win32
