// Every arrival on a page of the history test, a fresh load or one restored
// from the back-forward cache, makes a call that must be answered and then
// reports where it is; the test program answers with what comes next.
window.addEventListener('pageshow', async function () {
  'use strict';
  const bridge = window.__QUILTMARK__;
  let title;
  try {
    title = await bridge.invoke('get_active_window');
  } catch (error) {
    title = 'rejected: ' + error;
  }
  const next = await bridge.invoke('test_report', {
    scenario: 'history', at: location.pathname, title: title,
  });
  if (next === 'follow') document.getElementById('next').click();
});
