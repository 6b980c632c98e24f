/*
 * Takes each request from a delay, through an asynchronous Notify call, to a shown notification
 * that can be closed by its number. `notices_` holds one entry per request id, and its timer,
 * `sending` flag and number tell which stage it is in. The first notification also asks the
 * service what it supports before it is sent. Replies arrive on the main loop, possibly after the
 * owner is gone, so each carries a `Pending` whose weak pointer is checked before the owner is
 * touched. Signals from the service lead back to an entry by its number.
 */
#include "shell/gtk/request_notices.hpp"

#include <gio/gio.h>

#include "support/log.hpp"

namespace kelo::gtk {

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";
constexpr int call_timeout_ms = 10000;

// What an answer from the bus is handed back with: the owner's name, if it is still alive.
struct Pending {
  // May dangle once `alive` has expired, so callbacks test that first.
  RequestNotices* owner;
  std::weak_ptr<bool> alive;
  std::string id;
};

// Only the owner's destructor cancels, so a callback that sees this error must leave the owner
// alone.
bool cancelled(GError* error) {
  return error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

RequestNotices::RequestNotices(std::function<bool()> in_front,
                               std::function<void(const std::string&)> open,
                               std::chrono::milliseconds delay)
    : in_front_(std::move(in_front)),
      open_(std::move(open)),
      delay_(delay),
      cancel_(g_cancellable_new()),
      alive_(std::make_shared<bool>(true)) {
  // The session bus is reached without waiting; until it is there nothing can be shown anyway.
  auto* pending = new Pending{this, alive_, {}};
  g_bus_get(
      G_BUS_TYPE_SESSION, cancel_,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_finish(result, &error);
        if (error != nullptr) {
          if (!cancelled(error))
            log::kelo(std::string("no session bus for notifications: ") + error->message);
          g_error_free(error);
          return;
        }
        // The connection may arrive after the owner is gone; its reference then has no holder and
        // is dropped here.
        if (pending->alive.expired()) {
          g_object_unref(bus);
          return;
        }
        RequestNotices& self = *pending->owner;
        // Takes over the reference that g_bus_get_finish returned; the destructor releases it.
        self.bus_ = bus;
        // No member name is filtered here, so on_signal tells the signals apart. It is handed the
        // bare owner pointer, not a Pending, which is why the destructor has to unsubscribe.
        self.subscription_ = g_dbus_connection_signal_subscribe(
            bus, service, interface, nullptr, object_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
               GVariant* parameters, gpointer owner) {
              static_cast<RequestNotices*>(owner)->on_signal(name, parameters);
            },
            &self, nullptr);
      },
      pending);
}

RequestNotices::~RequestNotices() {
  // Calls still in flight now finish with the cancelled error, and their callbacks free their own
  // Pending.
  g_cancellable_cancel(cancel_);
  for (auto& [id, notice] : notices_) {
    if (notice.timer != 0) g_source_remove(notice.timer);
    // Shown notifications are closed while `bus_` is still held, because close() does nothing
    // without it.
    if (notice.server_id != 0) close(notice.server_id);
  }
  if (bus_ != nullptr) {
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }
  g_object_unref(cancel_);
}

// The title must not be empty: an empty one marks a withdrawn entry, and send() would drop it.
void RequestNotices::notify(const std::string& id, std::string title, std::string body) {
  if (notices_.contains(id)) return;  // already on its way, or shown
  Notice& notice = notices_[id];
  notice.title = std::move(title);
  notice.body = std::move(body);
  auto* pending = new Pending{this, alive_, id};
  // The Pending is freed by the destroy function, which GLib runs both after the timeout has fired
  // and when g_source_remove cancels it.
  notice.timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay_.count()),
      [](gpointer data) {
        const auto& pending = *static_cast<Pending*>(data);
        if (!pending.alive.expired()) pending.owner->moment_passed(pending.id);
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<Pending*>(data); });
}

void RequestNotices::withdraw(const std::string& id) {
  const auto found = notices_.find(id);
  if (found == notices_.end()) return;
  Notice& notice = found->second;
  if (notice.timer != 0) g_source_remove(notice.timer);
  // One still being sent is marked by an empty title and closed once the service answers.
  if (notice.sending) {
    notice.timer = 0;
    // The entry has to stay in the map: the number needed to close the notification is known only
    // when the reply comes, and sent() looks for this mark then.
    notice.title.clear();
    return;
  }
  if (notice.server_id != 0) close(notice.server_id);
  notices_.erase(found);
}

void RequestNotices::moment_passed(const std::string& id) {
  const auto found = notices_.find(id);
  if (found == notices_.end()) return;
  // The source ends when its callback returns, so a number left here would make withdraw() remove
  // a source that no longer exists.
  found->second.timer = 0;
  // The person has the panel before them: the request needs no other reminder.
  if (bus_ == nullptr || in_front_()) {
    // A request whose moment passes before the bus is connected is dropped too, not queued for
    // later.
    notices_.erase(found);
    return;
  }
  // Set before the first call goes out, so that a withdraw() from here on marks the entry and does
  // not erase it.
  found->second.sending = true;
  if (markup_) {
    send(id);
    return;
  }
  // Whether bodies are read as markup decides how the body is written; asked once.
  auto* pending = new Pending{this, alive_, id};
  g_dbus_connection_call(
      bus_, service, object_path, interface, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
      G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, cancel_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        // Checked before anything else, because `owner` may no longer exist; only the reply and
        // the error are released.
        if (cancelled(error) || pending->alive.expired()) {
          if (error != nullptr) g_error_free(error);
          if (reply != nullptr) g_variant_unref(reply);
          return;
        }
        RequestNotices& self = *pending->owner;
        if (error != nullptr) {
          // No notification service on this bus: nothing is shown.
          g_error_free(error);
          // `markup_` stays unset, so the next notification asks again and is shown if a service
          // has appeared by then.
          self.sent(pending->id, std::nullopt);
          return;
        }
        bool markup = false;
        GVariantIter* capabilities = nullptr;
        g_variant_get(reply, "(as)", &capabilities);
        const gchar* capability = nullptr;
        // The "&s" format borrows each string from the reply, which is why the reply is released
        // only after the loop.
        while (g_variant_iter_loop(capabilities, "&s", &capability)) {
          if (std::string_view(capability) == "body-markup") markup = true;
        }
        g_variant_iter_free(capabilities);
        g_variant_unref(reply);
        self.markup_ = markup;
        self.send(pending->id);
      },
      pending);
}

void RequestNotices::send(const std::string& id) {
  const auto found = notices_.find(id);
  if (found == notices_.end()) return;
  Notice& notice = found->second;
  if (notice.title.empty()) {  // withdrawn while the service was asked
    notices_.erase(found);
    return;
  }
  std::string body = notice.body;
  // A service that reads markup would take a < in the body as the start of a tag; escaped, it is
  // shown as typed. Other services would show the escape itself, so they get the plain text.
  if (markup_.value_or(false)) {
    gchar* escaped = g_markup_escape_text(body.c_str(), -1);
    body = escaped;
    g_free(escaped);
  }
  // Neither builder is ended or cleared here, because g_variant_new consumes both of them below.
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // Only the default action, which opens the panel where the whole request can be read.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open Kelo");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("kelo"));
  // The notification specification wants this hint as a byte, where 1 is normal urgency.
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  auto* pending = new Pending{this, alive_, id};
  // It stays until the request is answered or gone, when it is withdrawn.
  g_dbus_connection_call(
      bus_, service, object_path, interface, "Notify",
      g_variant_new("(susssasa{sv}i)", "Kelo", 0u, "kelo", notice.title.c_str(), body.c_str(),
                    &actions, &hints, 0),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, cancel_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (cancelled(error) || pending->alive.expired()) {
          if (error != nullptr) g_error_free(error);
          if (reply != nullptr) g_variant_unref(reply);
          return;
        }
        std::optional<std::uint32_t> server_id;
        // A failed call leaves `server_id` empty, which makes sent() forget the entry.
        if (error != nullptr) {
          g_error_free(error);
        } else {
          guint32 number = 0;
          g_variant_get(reply, "(u)", &number);
          g_variant_unref(reply);
          server_id = number;
        }
        pending->owner->sent(pending->id, server_id);
      },
      pending);
}

// Settles an entry once the service has answered. A failure erases it, a withdrawn one is closed
// and erased, and any other keeps its number for withdraw() and on_signal() to use.
void RequestNotices::sent(const std::string& id, std::optional<std::uint32_t> server_id) {
  const auto found = notices_.find(id);
  if (found == notices_.end()) {
    // With no entry to hold the number, nothing could close this notification later.
    if (server_id) close(*server_id);
    return;
  }
  if (!server_id) {
    notices_.erase(found);
    return;
  }
  if (found->second.title.empty()) {  // withdrawn meanwhile
    close(*server_id);
    notices_.erase(found);
    return;
  }
  found->second.sending = false;
  found->second.server_id = *server_id;
}

void RequestNotices::close(std::uint32_t server_id) {
  if (bus_ == nullptr) return;
  // Passes no cancellable, because the destructor calls this after cancelling `cancel_` and the
  // request would then not be sent. Without a callback, no reply is waited for.
  g_dbus_connection_call(bus_, service, object_path, interface, "CloseNotification",
                         g_variant_new("(u)", server_id), nullptr, G_DBUS_CALL_FLAGS_NONE,
                         call_timeout_ms, nullptr, nullptr, nullptr);
}

// The parameter types are checked before unpacking, since g_variant_get requires the format to
// match the value.
void RequestNotices::on_signal(const char* name, void* parameters_pointer) {
  auto* parameters = static_cast<GVariant*>(parameters_pointer);
  const std::string_view signal(name);
  std::uint32_t server_id = 0;
  if (signal == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const gchar* key = nullptr;
    g_variant_get(parameters, "(u&s)", &server_id, &key);
    // Entries not yet shown also have number 0, so a 0 here would match one of them by mistake.
    if (server_id == 0 || std::string_view(key) != "default") return;
    // Taken out of the map, so a token is handed over once; a second click needs a new one.
    const auto token = tokens_.extract(server_id);
    for (const auto& [id, notice] : notices_) {
      if (notice.server_id == server_id) {
        // The number must belong to an entry here, otherwise the signal is ignored. The return
        // follows at once, so a callback that changes `notices_` does not disturb the loop.
        open_(token ? token.mapped() : std::string());
        return;
      }
    }
  } else if (signal == "ActivationToken" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    // Sent just before the action it belongs to.
    const gchar* token = nullptr;
    g_variant_get(parameters, "(u&s)", &server_id, &token);
    tokens_[server_id] = token;
  } else if (signal == "NotificationClosed" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &server_id, &reason);
    // Dismissed by the person or expired: it is no longer shown, the request still waits.
    tokens_.erase(server_id);
    // With the entry gone, a later notify() for the same id can show it again, and withdraw()
    // finds nothing to close.
    std::erase_if(notices_, [&](const auto& entry) {
      return server_id != 0 && entry.second.server_id == server_id;
    });
  }
}

}  // namespace kelo::gtk
