#!/usr/bin/python3
# A desktop notification service in miniature for the end-to-end tests: owns
# org.freedesktop.Notifications on the session bus, records every notification sent to it and
# every withdrawal, and invokes an action as a person clicking the notification would. Steered
# with one JSON request per line on standard input, one JSON line answered each on standard
# output:
#   {"op": "notices"}                   -> {"reply": [{"id", "app", "title", "body", "icon",
#                                            "actions", "hints", "timeout", "closed"}, ...]}
#   {"op": "invoke", "id": 1}           -> {"reply": true}   (ActivationToken, then
#                                           ActionInvoked with "default")
# Failures answer {"error": "..."}. Before any request it prints {"ready": true} once it owns
# the name.
from gi.repository import Gio, GLib

from bus_helper import bus, own_and_serve

SERVER_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""
PATH = "/org/freedesktop/Notifications"
INTERFACE = "org.freedesktop.Notifications"
CLOSED_BY_CALL = 3

notices = []


def emit(name, signature, values):
    bus.emit_signal(None, PATH, INTERFACE, name, GLib.Variant(signature, values))


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("test", "kelo-tests", "1", "1.2")))
    elif method == "Notify":
        app, replaces, icon, title, body, actions, hints, timeout = parameters.unpack()
        notice = {
            "id": replaces or len(notices) + 1,
            "app": app,
            "icon": icon,
            "title": title,
            "body": body,
            "actions": actions,
            "hints": {key: value for key, value in hints.items() if isinstance(value, (str, int))},
            "timeout": timeout,
            "closed": False,
            "sender": sender,
        }
        notices.append(notice)
        invocation.return_value(GLib.Variant("(u)", (notice["id"],)))
    elif method == "CloseNotification":
        (number,) = parameters.unpack()
        for notice in notices:
            if notice["id"] == number and not notice["closed"]:
                notice["closed"] = True
                emit("NotificationClosed", "(uu)", (number, CLOSED_BY_CALL))
        invocation.return_value(None)
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def invoke(number):
    if not any(notice["id"] == number and not notice["closed"] for notice in notices):
        raise RuntimeError("no open notification %d" % number)
    # As a service does for a click: the activation token first, then the action.
    emit("ActivationToken", "(us)", (number, "kelo-notification-test"))
    emit("ActionInvoked", "(us)", (number, "default"))
    return True


def main():
    node = Gio.DBusNodeInfo.new_for_xml(SERVER_XML)
    bus.register_object(PATH, node.interfaces[0], on_call, None, None)
    own_and_serve(
        INTERFACE,
        {
            "notices": lambda request: notices,
            "invoke": lambda request: invoke(request["id"]),
        },
    )


main()
