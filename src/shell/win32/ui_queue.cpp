#include "shell/win32/ui_queue.hpp"

#include <condition_variable>

namespace kelo::win32 {

namespace {

constexpr UINT wake_message = WM_APP + 1;
constexpr const wchar_t* class_name = L"KeloUiQueue";

}  // namespace

UiQueue::UiQueue() : id_(std::this_thread::get_id()) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = on_message;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = class_name;
  ::RegisterClassExW(&window_class);  // fails harmlessly when already registered
  window_ = ::CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              window_class.hInstance, nullptr);
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

UiQueue::~UiQueue() {
  close();
  if (window_ != nullptr) ::DestroyWindow(window_);
}

LRESULT CALLBACK UiQueue::on_message(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == wake_message) {
    if (auto* self = reinterpret_cast<UiQueue*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
      self->drain();
    }
    return 0;
  }
  return ::DefWindowProcW(window, message, w, l);
}

bool UiQueue::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  queue_.push_back(std::move(work));
  if (!wake_posted_) {
    wake_posted_ = ::PostMessageW(window_, wake_message, 0, 0) != FALSE;
  }
  return true;
}

void UiQueue::drain() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        wake_posted_ = false;
        return;
      }
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

void UiQueue::run_and_wait(const std::function<void()>& work) {
  if (is_current()) {
    work();
    return;
  }
  std::mutex done_mutex;
  std::condition_variable done_changed;
  bool done = false;
  const bool queued = post([&] {
    work();
    std::lock_guard lock(done_mutex);
    done = true;
    done_changed.notify_all();
  });
  if (!queued) return;
  std::unique_lock lock(done_mutex);
  // Once the queue closes, what it still held has run; what it refused never waits here.
  done_changed.wait(lock, [&] { return done; });
}

void UiQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  drain();
}

}  // namespace kelo::win32
