// The stylesheet deadline page script (stylesheet_deadline.h) as compiled-in
// text. It runs before the document's head is parsed, so it notes every
// style sheet that arrives (or fails) as it happens and, at the deadline,
// takes out of the document only the other-origin style sheets still loading.
// Taking the element out is what both engines (WebKit and Chromium) treat as
// the end of a pending style sheet: rendering and the scripts waiting for it
// go on at once; the request itself is dropped.
#include "stylesheet_deadline.h"

#include <string>

namespace qm {
namespace {

// `settled` holds the links whose load or error event has arrived: those are
// left alone (a failed one already draws nothing), so a page that got its
// answer in time, or got "no" quickly, is never touched. The capturing
// listeners on the document see both events, which do not bubble.
constexpr std::string_view script_head = R"JS((function () {
  'use strict';
  if (window.top !== window) return;
  var DEADLINE_MS = )JS";

constexpr std::string_view script_tail = R"JS(;
  var settled = new WeakSet();
  function note(event) {
    if (event.target instanceof HTMLLinkElement) settled.add(event.target);
  }
  document.addEventListener('load', note, true);
  document.addEventListener('error', note, true);

  function from_elsewhere(link) {
    try {
      return new URL(link.href, document.baseURI).origin !== location.origin;
    } catch (error) {
      return false;
    }
  }

  function release() {
    document.removeEventListener('load', note, true);
    document.removeEventListener('error', note, true);
    var links = document.querySelectorAll('link[rel~="stylesheet" i]');
    for (var i = 0; i < links.length; i++) {
      var link = links[i];
      if (!settled.has(link) && link.sheet === null && from_elsewhere(link)) link.remove();
    }
  }

  setTimeout(release, DEADLINE_MS);
})();
)JS";

}  // namespace

std::string_view stylesheet_deadline_script() {
    static const std::string text = std::string(script_head) +
                                    std::to_string(stylesheet_deadline_ms) +
                                    std::string(script_tail);
    return text;
}

}  // namespace qm
