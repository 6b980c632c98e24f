#include "shell/win32/page_bridge.hpp"

#include "shell/win32/page_host.hpp"
#include "support/log.hpp"

namespace kelo::win32 {

namespace {

std::string text_of(const OrderedJson& message) {
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

PageBridge::PageBridge(const CommandTable* commands, WebView& view, PostToUi post_to_ui,
                       std::function<void()> start_drag)
    : commands_(commands),
      view_(view),
      post_to_ui_(std::move(post_to_ui)),
      start_drag_(std::move(start_drag)) {}

bool PageBridge::from_page(std::string_view uri) {
  // The origin and then the path's slash: "https://kelo-panel.localhost.example/" is not it.
  return uri.size() > page_origin.size() && uri.starts_with(page_origin) &&
         uri[page_origin.size()] == '/';
}

void PageBridge::received(std::string_view source, std::string_view json) {
  if (!from_page(source)) {
    log::kelo("a message to the panel's bridge from outside the page was dropped");
    return;
  }
  const auto message = parse_whole(json);
  if (!message || !message->is_object()) return;
  const auto text = [&](const char* key) {
    const auto found = message->find(key);
    return found != message->end() && found->is_string() ? found->get<std::string>() : "";
  };
  const std::string kind = text("kind");
  if (kind == "listening") {
    if (listening_) return;
    listening_ = true;
    while (!held_.empty()) {
      view_.post_message(std::move(held_.front()));
      held_.pop_front();
    }
    return;
  }
  if (kind == "drag") {
    if (start_drag_) start_drag_();
    return;
  }
  if (kind != "invoke") return;
  const auto id = message->find("id");
  if (id == message->end() || !id->is_number_integer()) return;  // nothing to answer to
  const auto name = message->find("name");
  if (name == message->end() || !name->is_string()) {
    answer(*id, std::unexpected("Kelo could not read that request."));
    return;
  }
  if (commands_ == nullptr) {
    answer(*id, std::unexpected("Command " + name->get<std::string>() + " not found"));
    return;
  }
  const auto given = message->find("args");
  Json args = given != message->end() ? *given : Json::object();
  // At-once commands answer right here, the others from the runtime: both go back through the
  // UI thread's queue, so every answer reaches the page the same way.
  std::weak_ptr<unsigned> document = document_;
  const unsigned asked_under = *document_;
  commands_->call(name->get<std::string>(), std::move(args),
                  [this, document, asked_under, id = Json(*id)](Reply reply) {
                    post_to_ui_([this, document, asked_under, id, reply = std::move(reply)] {
                      const auto current = document.lock();
                      if (!current || *current != asked_under) return;
                      answer(id, reply);
                    });
                  });
}

void PageBridge::answer(const Json& id, const Reply& reply) {
  OrderedJson message = OrderedJson::object();
  message["kind"] = "reply";
  message["id"] = id;
  if (reply) {
    message["ok"] = *reply;
  } else {
    message["error"] = reply.error();
  }
  view_.post_message(text_of(message));
}

void PageBridge::deliver(std::string_view event, std::string_view payload) {
  // The payload goes as it was written (a record's members keep their order); it is only
  // checked to be JSON, so the message around it stays whole.
  if (!parse_whole(payload)) {
    log::kelo("the event " + std::string(event) +
              " was not sent to the page: its payload is not JSON");
    return;
  }
  std::string text =
      R"({"kind":"event","name":)" +
      Json(std::string(event)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
      R"(,"payload":)" + std::string(payload) + "}";
  if (listening_) {
    view_.post_message(std::move(text));
  } else {
    held_.push_back(std::move(text));
  }
}

void PageBridge::page_loading() {
  listening_ = false;
  ++*document_;
}

}  // namespace kelo::win32
