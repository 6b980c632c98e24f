// The native side of the page's bridge: commands posted by the page go to the command table and
// each promise is settled once, on the UI thread; events go to the page's listeners in the order
// they were sent.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/gtk/ui_thread.hpp"
#include "support/command_table.hpp"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace kelo::gtk {

class Bridge {
 public:
  Bridge(const CommandTable& commands, UiThread& ui, std::function<void()> start_drag);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Injects the page's side and listens for its messages; called once, before the view exists.
  void install(WebKitUserContentManager* content);
  // The view whose page is talked to; messages from any other page are refused.
  void attach(WebKitWebView* view) { view_ = view; }

  // Hands an event to the page's listeners. UI thread only.
  void deliver(std::string_view event, std::string_view payload);

  // The JavaScript that delivers one event: both texts are passed as string literals.
  static std::string delivery_script(std::string_view event, std::string_view payload);

 private:
  static void on_message(WebKitUserContentManager*, void* value, void* reply, void* self);
  void handle(std::string text, void* context, void* reply);

  const CommandTable& commands_;
  UiThread& ui_;
  std::function<void()> start_drag_;
  WebKitWebView* view_ = nullptr;
};

}  // namespace kelo::gtk
