#!/usr/bin/python3
"""Starts kelo on the current display and session bus and reads its panel through the
accessibility tree: its window must show, and once the splash is left the panel
must carry the sentence given as the first argument. The program's standard error goes to the
file named by the second argument. Exits 0 when both were seen, 1 otherwise."""
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The interface getters used here are the ones this Debian release's bindings offer.
warnings.filterwarnings("ignore", category=DeprecationWarning)

SENTENCE = sys.argv[1]
LOG = sys.argv[2]
TIMEOUT = 90


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        count = node.get_child_count()
    except Exception:
        return
    for index in range(count):
        try:
            child = node.get_child_at_index(index)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def text_of(node):
    parts = []
    try:
        parts.append(node.get_name() or "")
    except Exception:
        pass
    try:
        text = node.get_text_iface()
        if text is not None:
            parts.append(Atspi.Text.get_text(text, 0, -1) or "")
    except Exception:
        pass
    return " ".join(parts)


def kelo_app():
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and (app.get_name() or "").lower() == "kelo":
            return app
    return None


def main():
    with open(LOG, "w") as log:
        program = subprocess.Popen(["kelo"], stdout=log, stderr=log)
    deadline = time.monotonic() + TIMEOUT
    saw_window = saw_sentence = False
    pressed = False
    try:
        while time.monotonic() < deadline and not (saw_window and saw_sentence):
            if program.poll() is not None:
                print(f"[look-at-panel] kelo ended with {program.returncode}", file=sys.stderr)
                break
            app = kelo_app()
            if app is not None:
                for node in walk(app):
                    role = node.get_role_name()
                    if role == "frame" and node.get_state_set().contains(Atspi.StateType.SHOWING):
                        saw_window = True
                    text = text_of(node)
                    if SENTENCE in text:
                        saw_sentence = True
                        break
                    # The splash's button leaves it once it is enabled.
                    if not pressed and role == "push button" and text.strip() in (
                        "Get started",
                        "Continue",
                    ):
                        states = node.get_state_set()
                        action = node.get_action_iface()
                        if states.contains(Atspi.StateType.ENABLED) and action is not None:
                            Atspi.Action.do_action(action, 0)
                            pressed = True
                            print("[look-at-panel] left the splash", file=sys.stderr)
            time.sleep(0.5)
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
    print(f"[look-at-panel] window shown: {saw_window}; sentence in the panel: {saw_sentence}",
          file=sys.stderr)
    return 0 if saw_window and saw_sentence else 1


if __name__ == "__main__":
    sys.exit(main())
