#!/usr/bin/python3
# A tray host in miniature for the end-to-end tests: owns org.kde.StatusNotifierWatcher on the
# session bus, records the items that register, and reads and clicks an item's menu through
# com.canonical.dbusmenu. It is steered with one JSON request per line on standard input and
# answers one JSON line each on standard output:
#   {"op": "items"}                  -> {"reply": [{"bus": ..., "path": ...}, ...]}
#   {"op": "menu"}                   -> {"reply": [{"id", "label", "enabled", "type"}, ...]}
#   {"op": "click", "label": "Quit"} -> {"reply": true}
# Failures answer {"error": "..."}. Before any request it prints {"ready": true} once it owns
# the name.
import json

from gi.repository import Gio, GLib

from bus_helper import bus, own_and_serve

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""
WATCHER_PATH = "/StatusNotifierWatcher"
WATCHER_INTERFACE = "org.kde.StatusNotifierWatcher"
TIMEOUT_MS = 20000

items = []


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        (service,) = parameters.unpack()
        # An item names either its object path (on the caller's bus name) or a bus name.
        if service.startswith("/"):
            item = {"bus": sender, "path": service}
        else:
            item = {"bus": service, "path": "/StatusNotifierItem"}
        if item not in items:
            items.append(item)
        invocation.return_value(None)
        connection.emit_signal(
            None,
            WATCHER_PATH,
            WATCHER_INTERFACE,
            "StatusNotifierItemRegistered",
            GLib.Variant("(s)", (item["bus"] + item["path"],)),
        )
    elif method == "RegisterStatusNotifierHost":
        invocation.return_value(None)
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def on_get_property(connection, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", [item["bus"] + item["path"] for item in items])
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    if name == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return None


def forget_departed(connection, sender, path, interface, signal, parameters):
    # An item whose owner left the bus is gone.
    name, _old_owner, new_owner = parameters.unpack()
    if not new_owner:
        items[:] = [item for item in items if item["bus"] != name]


def call(bus_name, path, interface, method, parameters, reply_type):
    return bus.call_sync(
        bus_name,
        path,
        interface,
        method,
        parameters,
        GLib.VariantType.new(reply_type) if reply_type else None,
        Gio.DBusCallFlags.NONE,
        TIMEOUT_MS,
        None,
    )


def menu_of(item):
    menu_path = call(
        item["bus"],
        item["path"],
        "org.freedesktop.DBus.Properties",
        "Get",
        GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")),
        "(v)",
    ).unpack()[0]
    return menu_path


def read_menu():
    if not items:
        raise RuntimeError("no item registered")
    item = items[-1]
    menu_path = menu_of(item)
    _revision, layout = call(
        item["bus"],
        menu_path,
        "com.canonical.dbusmenu",
        "GetLayout",
        GLib.Variant("(iias)", (0, -1, [])),
        "(u(ia{sv}av))",
    ).unpack()
    entries = []
    for child_id, properties, _children in layout[2]:
        if not properties.get("visible", True):
            continue
        entries.append(
            {
                "id": child_id,
                "label": properties.get("label", ""),
                "enabled": properties.get("enabled", True),
                "type": properties.get("type", "standard"),
            }
        )
    return item, menu_path, entries


def click(label):
    item, menu_path, entries = read_menu()
    chosen = [entry for entry in entries if entry["label"] == label]
    if not chosen:
        raise RuntimeError("no menu entry " + json.dumps(label))
    call(
        item["bus"],
        menu_path,
        "com.canonical.dbusmenu",
        "Event",
        GLib.Variant("(isvu)", (chosen[0]["id"], "clicked", GLib.Variant("i", 0), 0)),
        None,
    )
    return True


def main():
    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
    bus.register_object(WATCHER_PATH, node.interfaces[0], on_call, on_get_property, None)
    bus.signal_subscribe(
        "org.freedesktop.DBus",
        "org.freedesktop.DBus",
        "NameOwnerChanged",
        "/org/freedesktop/DBus",
        None,
        Gio.DBusSignalFlags.NONE,
        forget_departed,
    )
    own_and_serve(
        WATCHER_INTERFACE,
        {
            "items": lambda request: items,
            "menu": lambda request: read_menu()[2],
            "click": lambda request: click(request["label"]),
        },
    )


main()
