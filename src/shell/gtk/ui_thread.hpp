// Work handed to the GTK main loop from any thread, run there in the order it was posted.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kelo::gtk {

class UiThread {
 public:
  // The calling thread becomes the UI thread: the one that runs the default main context.
  UiThread();
  ~UiThread();
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;

  bool is_current() const { return std::this_thread::get_id() == id_; }

  // Runs `work` on the UI thread: at once when called there with nothing queued before it,
  // else from the main loop, after everything posted earlier. False when the loop has ended and
  // the work was dropped.
  bool post(std::function<void()> work);

  // Runs `work` on the UI thread and waits for it to finish; returns at once without running
  // it once the loop has ended.
  void run_and_wait(const std::function<void()>& work);

  // Called on the UI thread when its loop has ended: runs what is still queued, then refuses
  // new work, so no thread waits for a loop that will not run again.
  void close();

 private:
  static int drain(void* self);

  std::thread::id id_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  unsigned source_ = 0;  // the idle callback draining the queue, while one is scheduled
  bool closed_ = false;
};

}  // namespace kelo::gtk
