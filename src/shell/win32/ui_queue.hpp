// Work handed to the UI thread from any thread, run there in the order it was posted, through a
// message-only window of that thread's own. Runs in any message loop the thread runs, modal
// ones (a dialog, a menu) included.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kelo::win32 {

class UiQueue {
 public:
  // The calling thread becomes the UI thread.
  UiQueue();
  ~UiQueue();
  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;

  bool is_current() const { return std::this_thread::get_id() == id_; }

  // Queues `work` for the UI thread; false when the queue is closed and the work was dropped.
  bool post(std::function<void()> work);

  // Runs `work` on the UI thread and waits for it: at once on the UI thread itself; returns
  // without running it once the queue is closed.
  void run_and_wait(const std::function<void()>& work);

  // On the UI thread, when its loop has ended: runs what is still queued, then refuses new
  // work, so no thread waits for a loop that will not run again.
  void close();

 private:
  static LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM, LPARAM);
  void drain();

  std::thread::id id_;
  HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool wake_posted_ = false;
  bool closed_ = false;
};

}  // namespace kelo::win32
