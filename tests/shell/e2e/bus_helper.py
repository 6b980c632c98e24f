# What the tests' session-bus helpers share: the session bus, one JSON line per answer on
# standard output, and a main loop that owns a name and serves one JSON request per line of
# standard input: {"op": name, ...} runs ops[name](request) and answers {"reply": its result};
# a failure answers {"error": "..."}. {"ready": true} is printed once the name is owned.
import json
import sys
import threading

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def answer(message):
    sys.stdout.write(json.dumps(message) + "\n")
    sys.stdout.flush()


def serve(ops, line):
    try:
        request = json.loads(line)
        op = request.get("op")
        if op not in ops:
            answer({"error": "unknown request " + json.dumps(op)})
        else:
            answer({"reply": ops[op](request)})
    except Exception as failure:  # every failure goes back to the test as its text
        answer({"error": str(failure)})
    return False


def read_requests(loop, ops):
    for line in sys.stdin:
        if line.strip():
            GLib.idle_add(serve, ops, line)
    GLib.idle_add(loop.quit)


def own_and_serve(name, ops):
    loop = GLib.MainLoop()

    def acquired(connection, owned):
        answer({"ready": True})
        threading.Thread(target=read_requests, args=(loop, ops), daemon=True).start()

    def lost(connection, owned):
        answer({"error": "could not own " + owned})
        loop.quit()

    Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, acquired, lost)
    loop.run()
