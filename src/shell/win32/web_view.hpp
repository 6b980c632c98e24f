// The shell's own small face of a web view: navigate, serve the requests of one origin from
// memory, run a script at the creation of every document, post a message to the page and hear
// the page's, with the few window facts the panel needs. The WebView2 adapter
// (webview2_view.hpp) is its one real implementation; tests use a fake.
// UI thread only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelo::win32 {

struct WebResponse {
  int status = 0;
  std::string reason;  // never empty
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Keys with Ctrl held that the view hands to the program before the page sees them.
enum class ControlKey { zoom_in, zoom_out, zoom_reset };

struct WebViewEvents {
  // A request for an address under the served origin.
  std::function<WebResponse(std::string_view uri)> resource;
  // A message the top document posted: the document's address and the message as JSON text.
  std::function<void(std::string_view source, std::string_view json)> message;
  // The top document is about to go to `uri`: true lets it.
  std::function<bool(std::string_view uri, bool by_person)> navigation;
  // The page asked for a new window for `uri`; none is ever opened.
  std::function<void(std::string_view uri, bool by_person)> new_window;
  // A zoom key was pressed in the view.
  std::function<void(ControlKey key)> control_key;
  // The view took the keyboard focus.
  std::function<void()> focused;
  // The page's process ended or hung; the view shows nothing until it navigates again.
  std::function<void(std::string_view why)> page_gone;
};

class WebView {
 public:
  virtual ~WebView() = default;

  // Where the view reports; set once, before anything is served or navigated.
  virtual void set_events(WebViewEvents events) = 0;
  // Requests for addresses under `origin` ("https://name.localhost") go to `events.resource`.
  virtual void serve(std::string_view origin) = 0;
  // Runs `script` at the creation of every document, before the page's own scripts.
  virtual void run_at_document_creation(std::string script) = 0;
  virtual void navigate(std::string uri) = 0;
  // Posts the JSON text to the page (its `message` event's data is the parsed value).
  virtual void post_message(std::string json) = 0;

  virtual double zoom() const = 0;
  virtual void set_zoom(double zoom) = 0;
  virtual void set_bounds(RECT bounds) = 0;
  virtual void set_visible(bool visible) = 0;
  virtual void focus() = 0;
};

}  // namespace kelo::win32
