// The page's side of the bridge, injected at document start: window.__KELO__ with
// invoke(name, args) → a promise of the reply, rejected with the failure sentence as a string;
// listen(event, callback) → a function that ends the subscription; startDragging() → the
// window follows the pointer until the button is released.
#pragma once

#include <string_view>

namespace kelo::gtk {

// The name of the script message handler the bridge posts to.
inline constexpr std::string_view bridge_handler = "kelo";

inline constexpr std::string_view bridge_script = R"js((() => {
  'use strict';
  if (window.__KELO__) return;
  const handler = window.webkit.messageHandlers.kelo;
  const listeners = new Map();
  const post = (message) => handler.postMessage(JSON.stringify(message));
  const bridge = {
    invoke(name, args) {
      let message;
      try {
        message = post({ kind: 'invoke', name: String(name), args: args === undefined ? {} : args });
      } catch (failure) {
        return Promise.reject(String(failure && failure.message ? failure.message : failure));
      }
      return message.then(
        (text) => {
          const reply = JSON.parse(text);
          if (Object.prototype.hasOwnProperty.call(reply, 'error')) throw reply.error;
          return reply.ok;
        },
        (failure) => { throw String(failure && failure.message ? failure.message : failure); });
    },
    listen(event, callback) {
      const name = String(event);
      if (typeof callback !== 'function') throw new TypeError('listen needs a callback');
      const entry = { callback };
      if (!listeners.has(name)) listeners.set(name, []);
      listeners.get(name).push(entry);
      return () => {
        const list = listeners.get(name);
        const at = list ? list.indexOf(entry) : -1;
        if (at >= 0) list.splice(at, 1);
      };
    },
    startDragging() {
      post({ kind: 'drag' }).catch(() => {});
    },
  };
  Object.defineProperty(bridge, '_deliver', {
    value(name, text) {
      const list = listeners.get(name);
      if (!list || list.length === 0) return;
      const payload = JSON.parse(text);
      for (const entry of list.slice()) {
        try {
          entry.callback(payload);
        } catch (failure) {
          setTimeout(() => { throw failure; });
        }
      }
    },
  });
  Object.defineProperty(window, '__KELO__', { value: Object.freeze(bridge), enumerable: true });
})();
)js";

}  // namespace kelo::gtk
