#include "shell/win32/page_host.hpp"

#include <deque>
#include <mutex>
#include <optional>

#include "platform/default_handler.hpp"
#include "shell/page_answers.hpp"
#include "shell/page_zoom.hpp"
#include "shell/win32/bridge_script.inc"
#include "shell/win32/page_bridge.hpp"
#include "shell/win32/webview2_view.hpp"
#include "support/log.hpp"
#include "support/outside_link.hpp"

namespace kelo::win32 {

namespace {

// Functions handed over from any thread and run on the UI thread, in order, through a
// message-only window's queue. Nothing runs once the mailbox is gone.
class UiMailbox {
 public:
  UiMailbox() : shared_(std::make_shared<Shared>()) {
    static const ATOM window_class = [] {
      WNDCLASSEXW description{};
      description.cbSize = sizeof(description);
      description.lpfnWndProc = &UiMailbox::procedure;
      description.hInstance = GetModuleHandleW(nullptr);
      description.lpszClassName = L"KeloPageMailbox";
      return RegisterClassExW(&description);
    }();
    shared_->window = CreateWindowExW(0, MAKEINTATOM(window_class), L"", 0, 0, 0, 0, 0,
                                      HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (shared_->window == nullptr) {
      log::kelo("the page's answers have no way back to the panel: its message window failed");
      return;
    }
    SetWindowLongPtrW(shared_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(shared_.get()));
  }
  ~UiMailbox() {
    HWND window;
    {
      const std::lock_guard lock(shared_->mutex);
      window = shared_->window;
      shared_->window = nullptr;
      shared_->queue.clear();
    }
    if (window != nullptr) DestroyWindow(window);
  }
  UiMailbox(const UiMailbox&) = delete;
  UiMailbox& operator=(const UiMailbox&) = delete;

  PageBridge::PostToUi poster() const {
    return [shared = shared_](std::function<void()> work) {
      const std::lock_guard lock(shared->mutex);
      if (shared->window == nullptr) return;
      const bool was_empty = shared->queue.empty();
      shared->queue.push_back(std::move(work));
      if (was_empty) PostMessageW(shared->window, WM_APP, 0, 0);
    };
  }

 private:
  struct Shared {
    std::mutex mutex;
    HWND window = nullptr;
    std::deque<std::function<void()>> queue;
  };

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_APP) return DefWindowProcW(window, message, wparam, lparam);
    auto* shared = reinterpret_cast<Shared*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (shared == nullptr) return 0;
    std::deque<std::function<void()>> due;
    {
      const std::lock_guard lock(shared->mutex);
      due.swap(shared->queue);
    }
    for (auto& work : due) work();
    return 0;
  }

  std::shared_ptr<Shared> shared_;
};

// What the panel does with a navigation its page starts: the page's own documents load in
// place; anything else is refused, and when the person asked for it (a link clicked, in place
// or for a new window) it goes through the outside-link rule to the default handler.
struct NavigationChoice {
  bool load = false;
  std::optional<std::string> open;
  std::optional<std::string> refused;
};

NavigationChoice choose(std::string_view uri, bool new_window, bool by_person) {
  NavigationChoice choice;
  const bool own = PageBridge::from_page(uri) || uri == "about:blank";
  if (own && !new_window) {
    choice.load = true;
    return choice;
  }
  // The page's own address is not for a browser either.
  if (own || !by_person) return choice;
  if (auto link = outside_link(uri)) {
    choice.open = std::move(*link);
  } else {
    choice.refused = std::move(link.error());
  }
  return choice;
}

WebResponse to_response(page::Answer answer) {
  return {answer.status, std::move(answer.reason), std::move(answer.headers),
          std::move(answer.body)};
}

class PageHostImpl final : public PageHost {
 public:
  PageHostImpl(std::unique_ptr<WebView> view, PageHostOptions options)
      : options_(std::move(options)),
        view_(std::move(view)),
        bridge_(options_.commands, *view_, mailbox_.poster(), options_.start_drag) {
    if (!options_.open_outside) options_.open_outside = platform::open_with_default_handler;
    WebViewEvents events;
    events.resource = [](std::string_view uri) {
      if (!PageBridge::from_page(uri)) return to_response(page::missing());
      return to_response(page::answer(uri.substr(page_origin.size())));
    };
    events.message = [this](std::string_view source, std::string_view json) {
      bridge_.received(source, json);
    };
    events.navigation = [this](std::string_view uri, bool by_person) {
      const auto choice = choose(uri, /*new_window=*/false, by_person);
      if (choice.load) {
        bridge_.page_loading();
        return true;
      }
      carry_out(choice);
      return false;
    };
    events.new_window = [this](std::string_view uri, bool by_person) {
      carry_out(choose(uri, /*new_window=*/true, by_person));
    };
    events.control_key = [this](ControlKey key) {
      switch (key) {
        case ControlKey::zoom_in:
          view_->set_zoom(next_page_zoom(view_->zoom(), 1));
          break;
        case ControlKey::zoom_out:
          view_->set_zoom(next_page_zoom(view_->zoom(), -1));
          break;
        case ControlKey::zoom_reset:
          view_->set_zoom(1.0);
          break;
      }
    };
    events.focused = [this] {
      if (options_.focused) options_.focused();
    };
    events.page_gone = [this](std::string_view why) {
      log::kelo("the page's web process " + std::string(why) + "; loading the page again");
      view_->navigate(std::string(page_address));
    };
    view_->set_events(std::move(events));
    view_->serve(page_origin);
    view_->run_at_document_creation(std::string(bridge_script));
    view_->navigate(std::string(page_address));
  }

  void deliver(std::string_view event, std::string_view payload) override {
    bridge_.deliver(event, payload);
  }
  void fit(RECT bounds) override { view_->set_bounds(bounds); }
  void focus() override { view_->focus(); }
  void set_visible(bool visible) override { view_->set_visible(visible); }

 private:
  void carry_out(const NavigationChoice& choice) {
    if (choice.refused) log::kelo("a link in the panel was not opened: " + *choice.refused);
    if (!choice.open) return;
    if (auto opened = options_.open_outside(*choice.open); !opened) {
      log::kelo("a link in the panel could not be opened: " + opened.error());
    }
  }

  PageHostOptions options_;
  UiMailbox mailbox_;
  std::unique_ptr<WebView> view_;
  PageBridge bridge_;
};

}  // namespace

std::unique_ptr<PageHost> PageHost::over(std::unique_ptr<WebView> view, PageHostOptions options) {
  return std::make_unique<PageHostImpl>(std::move(view), std::move(options));
}

void PageHost::create(HWND panel, PageHostOptions options, Made made) {
  const auto folder = options.user_data_folder;
  make_webview2_view(panel, folder, loader_beside_program(),
                     [options = std::move(options), made = std::move(made)](
                         std::expected<std::unique_ptr<WebView>, PageHostFailure> view) mutable {
                       if (!view) {
                         made(std::unexpected(std::move(view).error()));
                         return;
                       }
                       made(over(std::move(*view), std::move(options)));
                     });
}

}  // namespace kelo::win32
