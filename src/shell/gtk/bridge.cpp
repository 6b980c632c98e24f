/*
 * Carries requests from the page to the command table and the answers back to their promises. A
 * message arrives as a JSON string with a reply handle, is parsed and checked against the page's
 * address, and then runs the drag callback or a command. A command's answer is posted to the UI
 * thread, which settles the promise. Events go the other way, as a script evaluated in the view.
 */
#include "shell/gtk/bridge.hpp"

#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/bridge_script.hpp"
#include "support/log.hpp"

namespace kelo::gtk {

namespace {

// A promise of the page waiting for its answer, with the JavaScript context to answer in.
class PendingReply {
 public:
  // Takes its own reference on the context and the reply, because a command may answer after the
  // signal handler has returned.
  PendingReply(JSCContext* context, WebKitScriptMessageReply* reply)
      : context_(JSC_CONTEXT(g_object_ref(context))),
        reply_(webkit_script_message_reply_ref(reply)) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Success and failure travel the same way, as a JSON string holding either "ok" or "error"; the
  // promise is resolved in both cases, not rejected.
  void settle(const Reply& reply) {
    OrderedJson wrapped = OrderedJson::object();
    if (reply) {
      wrapped["ok"] = *reply;
    } else {
      wrapped["error"] = reply.error();
    }
    std::string text;
    try {
      // Invalid UTF-8 is replaced rather than thrown, so one bad byte doesn't cost the whole
      // answer.
      text = wrapped.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception& failure) {
      text = OrderedJson{{"error", std::string("Something went wrong in Kelo: ") + failure.what()}}
                 .dump();
    }
    JSCValue* value = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  JSCContext* context_;
  WebKitScriptMessageReply* reply_;
};

}  // namespace

Bridge::Bridge(const CommandTable& commands, UiThread& ui, std::function<void()> start_drag)
    : commands_(commands), ui_(ui), start_drag_(std::move(start_drag)) {}

void Bridge::install(WebKitUserContentManager* content) {
  const std::string world(bridge_world);
  // The relay first, in the bridge's own world: the handler is registered there alone, so no
  // script of the page or of a frame inside it can post to it.
  const std::string relay_source(bridge_relay_script);
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      relay_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, nullptr);
  webkit_user_content_manager_add_script(content, relay);
  webkit_user_script_unref(relay);
  const std::string source(bridge_script);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  const std::string name(bridge_handler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, name.c_str(),
                                                                         world.c_str());
  const std::string signal = "script-message-with-reply-received::" + name;
  // The signal keeps a plain pointer to this bridge, which must therefore stay alive while
  // `content` can still emit.
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), this);
}

void Bridge::on_message(WebKitUserContentManager*, void* value_pointer, void* reply,
                        void* self_pointer) {
  auto& self = *static_cast<Bridge*>(self_pointer);
  auto* value = static_cast<JSCValue*>(value_pointer);
  // A value that isn't a string becomes empty text and still goes to `handle`, so its promise gets
  // an error instead of no answer.
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  std::string message = text != nullptr ? text : "";
  g_free(text);
  self.handle(std::move(message), jsc_value_get_context(value), reply);
}

void Bridge::handle(std::string text, void* context, void* reply_pointer) {
  // Shared because copies go into the command's callback and on into the posted task; the last one
  // to go releases the references.
  auto pending = std::make_shared<PendingReply>(
      static_cast<JSCContext*>(context), static_cast<WebKitScriptMessageReply*>(reply_pointer));
  const auto message = parse_whole(text);
  if (!message || !message->is_object()) {
    pending->settle(std::unexpected("Kelo could not read that request."));
    return;
  }
  // A missing member and one that isn't a string both read as "", so {"kind":1} matches neither
  // kind below.
  const auto text_of = [&](const char* key) {
    const auto found = message->find(key);
    return found != message->end() && found->is_string() ? found->get<std::string>() : "";
  };
  const std::string kind = text_of("kind");
  const std::string called = text_of("name");
  // Only the program's own page may reach the core.
  const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  // This comes before the drag and the command alike. A missing view or address is refused too.
  if (uri == nullptr || !is_page_address(uri)) {
    pending->settle(std::unexpected("Command " + called + " not allowed by ACL"));
    return;
  }
  if (kind == "drag") {
    if (start_drag_) start_drag_();
    pending->settle(OrderedJson(nullptr));
    return;
  }
  // Looked up again because `text_of` hides a missing name as "": here a missing name is an error,
  // while an actual "" goes on to the table.
  const auto name = message->find("name");
  if (kind != "invoke" || name == message->end() || !name->is_string()) {
    pending->settle(std::unexpected("Kelo could not read that request."));
    return;
  }
  const auto given = message->find("args");
  Json args = given != message->end() ? *given : Json::object();
  // At-once commands answer right here on the UI thread; the others answer from the runtime,
  // and their answer is carried back to the UI thread.
  commands_.call(name->get<std::string>(), std::move(args), [this, pending](Reply reply) {
    // The posted task holds the reply and `pending` by value and doesn't use the bridge; the
    // callback around it does, to reach `ui_`.
    ui_.post([pending, reply = std::move(reply)] { pending->settle(reply); });
  });
}

std::string Bridge::delivery_script(std::string_view event, std::string_view payload) {
  const auto literal = [](std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  };
  // The guard makes the script do nothing in a document that has no bridge object.
  return "window.__KELO__ && window.__KELO__._deliver(" + literal(event) + ", " + literal(payload) +
         ");";
}

void Bridge::deliver(std::string_view event, std::string_view payload) {
  // Without a view the event is dropped, not queued.
  if (view_ == nullptr) return;
  const std::string script = delivery_script(event, payload);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace kelo::gtk
