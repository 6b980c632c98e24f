// The program's side of the page's bridge on Windows (bridge.js is the page's): a call the page
// posts reaches the command table and its reply or failure goes back to the page under the
// call's id; events go to the page in the order they were sent, held until the page listens.
// Only the page's own documents are heard. UI thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/win32/web_view.hpp"
#include "support/command_table.hpp"

namespace kelo::win32 {

class PageBridge {
 public:
  // Runs a function on the UI thread, after the caller has returned; from any thread.
  using PostToUi = std::function<void(std::function<void()>)>;

  PageBridge(const CommandTable* commands, WebView& view, PostToUi post_to_ui,
             std::function<void()> start_drag);
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // A message the view heard from the document at `source`.
  void received(std::string_view source, std::string_view json);
  // Hands an event (its payload as JSON text) to the page, or holds it until the page listens.
  void deliver(std::string_view event, std::string_view payload);
  // A new document of the page is on its way: events are held again until it listens, and the
  // answers still due to the old one are dropped (its call ids mean nothing to the new one).
  void page_loading();

  // Whether `uri` is a document of the page's own origin.
  static bool from_page(std::string_view uri);

 private:
  void answer(const Json& id, const Reply& reply);

  const CommandTable* commands_;
  WebView& view_;
  PostToUi post_to_ui_;
  std::function<void()> start_drag_;
  bool listening_ = false;
  std::deque<std::string> held_;  // the event messages, in the order they were sent
  // Bumped for every new document; an answer carries the value it was asked under.
  std::shared_ptr<unsigned> document_ = std::make_shared<unsigned>(0);
};

}  // namespace kelo::win32
