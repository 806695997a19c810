// The bridge and link-opener page scripts as compiled-in text. Start reading
// at bridge_js: it is the page half of the protocol whose native half is
// bridge.cpp (message and reply formats are described in bridge.h).
#include "bridge_scripts.h"

namespace qm {
namespace {

// The transport is chosen once, when the script runs, and captured in the
// closure: the page's own scripts run later and cannot swap it out.
//  - WebKitGTK: window.webkit.messageHandlers.quiltmark.postMessage(text)
//    returns a promise of the native reply text (one reply per message).
//  - WebView2: window.chrome.webview.postMessage(text); the native side
//    answers with PostWebMessageAsJson, which arrives as a 'message' event.
// Either way the reply is {"id", "ok", "value"} and settles one pending call.
constexpr std::string_view bridge_js = R"JS((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__QUILTMARK__')) return;

  var pending = new Map();
  var next_id = 1;

  function settle(reply) {
    if (!reply || typeof reply !== 'object') return;
    var entry = pending.get(reply.id);
    if (!entry) return;
    pending.delete(reply.id);
    if (reply.ok === true) entry.resolve(reply.value);
    else entry.reject(reply.value);
  }

  function fail(id, error) {
    settle({ id: id, ok: false, value: String(error && error.message || error) });
  }

  function pick_transport() {
    var wk = window.webkit && window.webkit.messageHandlers &&
             window.webkit.messageHandlers.quiltmark;
    if (wk && typeof wk.postMessage === 'function') {
      var post = wk.postMessage.bind(wk);
      return function (id, text) {
        // The reply belongs to this message whatever id it names.
        post(text).then(function (reply_text) {
          var reply = JSON.parse(reply_text);
          settle({ id: id, ok: reply.ok, value: reply.value });
        }).catch(function (error) { fail(id, error); });
      };
    }
    var wv = window.chrome && window.chrome.webview;
    if (wv && typeof wv.postMessage === 'function') {
      var send = wv.postMessage.bind(wv);
      wv.addEventListener('message', function (event) { settle(event.data); });
      return function (id, text) { send(text); };
    }
    return null;
  }

  var transport = pick_transport();

  function base64_of(bytes) {
    var binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  // Bytes travel as a raw body; everything else as JSON arguments. The id
  // goes ahead of the JSON, so that the native half can answer the call even
  // when it cannot read the rest.
  function encode(id, cmd, args) {
    var message = { cmd: String(cmd) };
    if (args instanceof ArrayBuffer) message.body = base64_of(new Uint8Array(args));
    else if (args instanceof Uint8Array) message.body = base64_of(args);
    else message.args = args === undefined ? {} : args;
    return String(id) + ' ' + JSON.stringify(message);
  }

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var id = next_id++;
      pending.set(id, { resolve: resolve, reject: reject });
      if (!transport) return fail(id, 'the Quiltmark bridge is not available on this page');
      var text;
      try {
        text = encode(id, cmd, args);
      } catch (error) {
        return fail(id, error);
      }
      transport(id, text);
    });
  }

  Object.defineProperty(window, '__QUILTMARK__', {
    value: Object.freeze({ invoke: invoke }),
    writable: false, enumerable: false, configurable: false
  });
})();
)JS";

// A click is taken over only when the web view would otherwise open a new
// window for it; every other click, plain links included, stays with the
// web view. Registered on window in the bubble phase so that the page's own
// handlers run first and can cancel the click.
constexpr std::string_view link_opener_js = R"JS((function () {
  'use strict';
  var bridge = window.__QUILTMARK__;
  if (!bridge) return;
  var invoke = bridge.invoke;
  var schemes = ['http:', 'https:', 'mailto:', 'tel:'];

  function anchor_on_path(event) {
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node instanceof HTMLAnchorElement) return node;
    }
    return null;
  }

  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var a = anchor_on_path(event);
    if (!a || !a.href) return;
    if (a.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var scheme;
    try {
      scheme = new URL(a.href).protocol;
    } catch (error) {
      return;
    }
    if (schemes.indexOf(scheme) < 0) return;
    event.preventDefault();
    invoke('shell:open_url', { url: a.href }).catch(function () {});
  });
})();
)JS";

}  // namespace

std::string_view bridge_script() {
    return bridge_js;
}

std::string_view link_opener_script() {
    return link_opener_js;
}

}  // namespace qm
