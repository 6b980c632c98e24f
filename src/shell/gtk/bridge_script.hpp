// The page's side of the bridge, injected at document start into the top frame alone, in two
// parts.
//
// The message handler lives in a script world of its own, which the page's scripts (and any
// frame inside it) cannot reach: only the relay script injected there, in the top frame, can
// post to it. The relay hears requests as events on the top document and answers the same way.
//
// In the page's world, window.__KELO__ offers invoke(name, args) → a promise of the reply,
// rejected with the failure sentence as a string; listen(event, callback) → a function that
// ends the subscription; startDragging() → the window follows the pointer until the button is
// released.
#pragma once

#include <string_view>

namespace kelo::gtk {

// The name of the script message handler the bridge posts to, and of the world it lives in.
inline constexpr std::string_view bridge_handler = "kelo";
inline constexpr std::string_view bridge_world = "kelo-bridge";

// The relay, in the bridge's world: a request event's detail is the JSON text {id, message};
// the reply event's is {id, text} or {id, failure}.
inline constexpr std::string_view bridge_relay_script = R"js((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.kelo;
  document.addEventListener('kelo-bridge:request', (event) => {
    let request;
    try {
      request = JSON.parse(String(event.detail));
    } catch {
      return;
    }
    if (!request || typeof request.id !== 'number' || typeof request.message !== 'string') return;
    const answer = (reply) => {
      reply.id = request.id;
      document.dispatchEvent(
        new CustomEvent('kelo-bridge:reply', { detail: JSON.stringify(reply) }));
    };
    const failed = (failure) => answer({ failure: String(failure && failure.message ? failure.message : failure) });
    try {
      handler.postMessage(request.message).then((text) => answer({ text: String(text) }), failed);
    } catch (failure) {
      failed(failure);
    }
  });
})();
)js";

inline constexpr std::string_view bridge_script = R"js((() => {
  'use strict';
  if (window.__KELO__) return;
  const listeners = new Map();
  const waiting = new Map();
  let last = 0;
  document.addEventListener('kelo-bridge:reply', (event) => {
    let reply;
    try {
      reply = JSON.parse(String(event.detail));
    } catch {
      return;
    }
    const entry = reply && waiting.get(reply.id);
    if (!entry) return;
    waiting.delete(reply.id);
    if (typeof reply.text === 'string') entry.resolve(reply.text);
    else entry.reject(String(reply.failure));
  });
  const post = (message) =>
    new Promise((resolve, reject) => {
      const id = ++last;
      waiting.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent('kelo-bridge:request', {
        detail: JSON.stringify({ id, message: JSON.stringify(message) }),
      }));
    });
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
