/*
 * Keeps posted work in one locked queue, emptied by a single GLib idle callback.
 */
#include "shell/gtk/ui_thread.hpp"

#include <glib.h>

#include <condition_variable>

namespace kelo::gtk {

UiThread::UiThread() : id_(std::this_thread::get_id()) {}

UiThread::~UiThread() {
  std::lock_guard lock(mutex_);
  if (source_ != 0) g_source_remove(source_);
}

int UiThread::drain(void* self_pointer) {
  auto& self = *static_cast<UiThread*>(self_pointer);
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(self.mutex_);
      if (self.queue_.empty()) {
        // Cleared under the same lock as the empty check: a post right after it sees 0 and
        // schedules a new callback, so its work is not stranded.
        self.source_ = 0;
        return G_SOURCE_REMOVE;
      }
      next = std::move(self.queue_.front());
      self.queue_.pop_front();
    }
    // Runs unlocked, so the work may itself call post.
    next();
  }
}

bool UiThread::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    // A nonzero source_ with an empty queue means drain is running its last item; nested work then
    // waits its turn.
    if (!is_current() || !queue_.empty() || source_ != 0) {
      queue_.push_back(std::move(work));
      // One idle callback drains the queue, so the order never depends on how GLib orders
      // sources of equal priority.
      if (source_ == 0) source_ = g_idle_add_full(G_PRIORITY_DEFAULT, drain, this, nullptr);
      return true;
    }
  }
  work();
  return true;
}

void UiThread::run_and_wait(const std::function<void()>& work) {
  // Waiting here for its own loop would deadlock, so the work runs at once, ahead of anything
  // queued.
  if (is_current()) {
    work();
    return;
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  const bool accepted = post([&] {
    work();
    std::lock_guard lock(mutex);
    done = true;
    // Notified under the lock, so the waiter cannot return and destroy `changed` during the call.
    changed.notify_one();
  });
  if (!accepted) return;
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return done; });
}

void UiThread::close() {
  std::deque<std::function<void()>> left;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    left.swap(queue_);
    if (source_ != 0) g_source_remove(source_);
    source_ = 0;
  }
  for (auto& work : left) work();
}

}  // namespace kelo::gtk
