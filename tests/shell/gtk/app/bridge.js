// Runs each case of the bridge test and reports {name, ok, value} for every
// settled promise to the test program, which compares them with its table.
(async function () {
  'use strict';
  const bridge = window.__QUILTMARK__;
  const results = [];
  let settles = 0;

  async function record(name, promise) {
    try {
      const value = await promise;
      settles++;
      results.push({ name: name, ok: true, value: value === undefined ? '<undefined>' : value });
    } catch (error) {
      settles++;
      results.push({ name: name, ok: false, value: error });
    }
  }

  await record('title', bridge.invoke('get_active_window'));
  await record('title-with-args', bridge.invoke('get_active_window', { ignored: [1, 2] }));
  await record('snap', bridge.invoke('snap_window', { action: 'left-half', extra: true }));
  await record('snap-unknown-action', bridge.invoke('snap_window', { action: '' }));
  await record('snap-no-action', bridge.invoke('snap_window', {}));
  await record('snap-null', bridge.invoke('snap_window', { action: null }));
  await record('snap-integer', bridge.invoke('snap_window', { action: 5 }));
  await record('snap-sequence', bridge.invoke('snap_window', { action: ['left-half'] }));
  await record('snap-boolean', bridge.invoke('snap_window', { action: true }));
  await record('snap-float', bridge.invoke('snap_window', { action: 1.5 }));
  await record('snap-map', bridge.invoke('snap_window', { action: { side: 'left' } }));
  await record('snap-args-not-object', bridge.invoke('snap_window', ['left-half']));
  await record('snap-bytes', bridge.invoke('snap_window', new Uint8Array([1, 2, 3])));
  await record('snap-buffer', bridge.invoke('snap_window', new ArrayBuffer(2)));
  await record('echo-bytes', bridge.invoke('test_echo', new Uint8Array([0, 1, 2, 255])));
  await record('unknown', bridge.invoke('Snap_Window', { action: 'left-half' }));
  await record('not-serialisable', bridge.invoke('test_echo', { big: 1n }));
  // Text the native reader refuses, and nesting past its limit: each call is
  // still answered, and the bridge keeps answering after them.
  await record('lone-surrogate', bridge.invoke('snap_window', { action: '\ud800' }));
  const nest = (depth) => {
    let value = [];
    for (let i = 0; i < depth; i++) value = [value];
    return value;
  };
  await record('too-deep', bridge.invoke('snap_window', { action: nest(1000) }));
  // Deeper than the engine's own JSON writer goes: refused in the page.
  await record('too-deep-to-send', bridge.invoke('snap_window', { action: nest(100000) }));
  await record('title-after', bridge.invoke('get_active_window'));
  // Posted by hand: a NUL inside the message does not hide what follows it.
  const channel = window.webkit.messageHandlers.quiltmark;
  await record('raw-nul', channel.postMessage('1 {"cmd":"test_echo"}\u0000{').then(JSON.parse));
  await record('raw-no-id', channel.postMessage('{"cmd":"test_echo"}').catch((error) => {
    throw error.message;
  }));

  // The app's own origin serves the packed files: escapes decoded, query
  // and fragment dropped, the root is the document, a missing key is 404.
  async function served(path) {
    const response = await fetch(path);
    const text = await response.text();
    return [response.status, response.headers.get('content-type'), text.length > 0];
  }
  await record('asset-escaped', served('%62ridge.js?v=1#top'));
  await record('asset-root', served('/'));
  await record('asset-missing', served('nothing-here.js'));

  // Many calls in flight at once: each must come back to its own promise,
  // exactly once.
  const before = settles;
  const flight = [];
  for (let i = 0; i < 200; i++) {
    flight.push(bridge.invoke(i % 2 ? 'test_echo' : 'no_such_command', { n: i }).then(
      (v) => { settles++; return v && v.n === i ? 'right' : 'wrong:' + JSON.stringify(v); },
      (e) => { settles++; return e === 'Command no_such_command not found' ? 'right' : 'wrong:' + e; }));
  }
  const answers = await Promise.all(flight);
  await new Promise((resolve) => setTimeout(resolve, 200));  // a late second settle would show here
  results.push({ name: 'in-flight', ok: true,
                 value: { right: answers.filter((a) => a === 'right').length,
                          settles: settles - before } });

  // The object cannot be replaced or altered by the page.
  try { window.__QUILTMARK__ = null; } catch (e) { /* strict mode would throw */ }
  try { bridge.invoke = null; } catch (e) { /* frozen */ }
  results.push({ name: 'frozen', ok: true,
                 value: window.__QUILTMARK__ === bridge && typeof bridge.invoke === 'function' });

  await bridge.invoke('test_report', { scenario: 'bridge', results: results });
})();
