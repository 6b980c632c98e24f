// A page host for the tests of the Windows shell: it keeps what the shell asks of the page (the
// events delivered, the bounds, the visibility, the focus) instead of showing a web view, which
// cannot run under Wine.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/win32/page_host.hpp"
#include "shell/win32/win32_shell.hpp"

namespace kelo::win32::test {

struct PageRecord {
  std::vector<std::pair<std::string, std::string>> events;  // in delivery order
  RECT bounds{};
  bool visible = false;
  int focused = 0;
  HWND panel = nullptr;
  PageHostOptions options;

  // The events named `name`, in order.
  std::vector<std::string> payloads_of(const std::string& name) const {
    std::vector<std::string> found;
    for (const auto& [event, payload] : events) {
      if (event == name) found.push_back(payload);
    }
    return found;
  }
};

class FakePageHost : public PageHost {
 public:
  explicit FakePageHost(std::shared_ptr<PageRecord> record) : record_(std::move(record)) {}
  void deliver(std::string_view event, std::string_view payload) override {
    record_->events.emplace_back(event, payload);
  }
  void fit(RECT bounds) override { record_->bounds = bounds; }
  void focus() override { ++record_->focused; }
  void set_visible(bool visible) override { record_->visible = visible; }

 private:
  std::shared_ptr<PageRecord> record_;
};

// Makes a FakePageHost at once, as the real one does once the view is there.
inline PageHostFactory fake_page(std::shared_ptr<PageRecord> record) {
  return [record](HWND panel, PageHostOptions options, PageHost::Made made) {
    record->panel = panel;
    record->options = std::move(options);
    made(std::make_unique<FakePageHost>(record));
  };
}

// Fails as PageHost::create does on a computer without the WebView2 Runtime.
inline PageHostFactory missing_runtime() {
  return [](HWND, PageHostOptions, PageHost::Made made) {
    PageHostFailure failure;
    failure.hresult = static_cast<long>(0x80070002);
    failure.runtime_missing = true;
    failure.sentence = "no WebView2 Runtime is installed (0x80070002)";
    made(std::unexpected(std::move(failure)));
  };
}

}  // namespace kelo::win32::test
