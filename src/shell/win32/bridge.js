// The page's side of the bridge on Windows, run by the web view at the creation of every
// document, before the page's own scripts. window.__KELO__ offers invoke(name, args) → a promise
// of the reply, rejected with the failure sentence as a string; listen(event, callback) → a
// function that ends the subscription; startDragging() → the panel follows the pointer until the
// button is released.
//
// Messages go to the program with window.chrome.webview.postMessage: {kind: "invoke", id, name,
// args}, {kind: "drag"}, and {kind: "listening"} once the page has subscribed to its first events
// (the program holds events until then). The program answers with {kind: "reply", id, ok} or
// {kind: "reply", id, error}, and sends {kind: "event", name, payload}.
(() => {
  "use strict";
  const host = window.chrome && window.chrome.webview;
  // Frames inside the page get no bridge.
  if (window !== window.top || !host || window.__KELO__) return;
  const listeners = new Map();
  const waiting = new Map();
  let last = 0;
  let listening = false;
  const sentence = (failure) =>
    typeof failure === "string"
      ? failure
      : String(failure && failure.message ? failure.message : failure);
  const deliver = (name, payload) => {
    const list = listeners.get(name);
    if (!list) return;
    for (const entry of list.slice()) {
      try {
        entry.callback(payload);
      } catch (failure) {
        setTimeout(() => {
          throw failure;
        });
      }
    }
  };
  host.addEventListener("message", (event) => {
    const message = event.data;
    if (!message || typeof message !== "object") return;
    if (message.kind === "reply") {
      const entry = waiting.get(message.id);
      if (!entry) return;
      waiting.delete(message.id);
      if (Object.prototype.hasOwnProperty.call(message, "error"))
        entry.reject(sentence(message.error));
      else entry.resolve(message.ok);
    } else if (message.kind === "event" && typeof message.name === "string") {
      deliver(message.name, message.payload);
    }
  });
  const bridge = {
    invoke(name, args) {
      return new Promise((resolve, reject) => {
        const id = ++last;
        waiting.set(id, { resolve, reject });
        try {
          host.postMessage({
            kind: "invoke",
            id,
            name: String(name),
            args: args === undefined ? {} : args,
          });
        } catch (failure) {
          waiting.delete(id);
          reject(sentence(failure));
        }
      });
    },
    listen(event, callback) {
      const name = String(event);
      if (typeof callback !== "function") throw new TypeError("listen needs a callback");
      const entry = { callback };
      if (!listeners.has(name)) listeners.set(name, []);
      listeners.get(name).push(entry);
      // The page subscribes to all its events at once: the held ones follow after that.
      if (!listening) {
        listening = true;
        queueMicrotask(() => host.postMessage({ kind: "listening" }));
      }
      return () => {
        const list = listeners.get(name);
        const at = list ? list.indexOf(entry) : -1;
        if (at >= 0) list.splice(at, 1);
      };
    },
    startDragging() {
      host.postMessage({ kind: "drag" });
    },
  };
  Object.defineProperty(window, "__KELO__", { value: Object.freeze(bridge), enumerable: true });
})();
