// Clicks each link with the modifiers of its case; the test program checks
// which URLs its recording link opener received.
(async function () {
  'use strict';
  const bridge = window.__QUILTMARK__;
  document.getElementById('cancelled').addEventListener('click', (e) => e.preventDefault());
  // Keeps the web view from leaving the page on the cases that are not taken
  // over; registered after the link opener, so it sees what it did.
  const seen = [];
  let holding = true;
  window.addEventListener('click', (e) => {
    if (!holding) return;
    seen.push(e.target.closest('a').id + (e.defaultPrevented ? ':taken' : ':left'));
    e.preventDefault();
  });

  function click(id, init) {
    const target = document.getElementById(id);
    target.dispatchEvent(new MouseEvent('click', Object.assign(
      { bubbles: true, cancelable: true, composed: true, button: 0 }, init || {})));
  }

  click('blank-https');                      // opened
  click('inside');                           // a click on a child of the link: opened
  click('blank-javascript');                 // scheme not allowed
  click('blank-file');                       // scheme not allowed
  click('blank-ftp');                        // scheme not allowed
  click('self-https');                       // no _blank, no modifier: left to the web view
  click('self-https', { ctrlKey: true });    // Ctrl: opened
  click('self-https', { shiftKey: true });   // Shift: opened
  click('blank-https', { altKey: true });    // Alt: left
  click('blank-https', { metaKey: true });   // Meta: left
  click('blank-https', { button: 1 });       // not button 0: left
  click('blank-empty');                      // empty link: left
  click('cancelled');                        // already cancelled by the page: left

  let direct;
  try {
    direct = await bridge.invoke('shell:open_url', { url: 'file:///etc/passwd' });
  } catch (error) {
    direct = 'rejected: ' + error;
  }
  await bridge.invoke('test_report', { scenario: 'links', seen: seen, direct: direct });
  // Now a plain click on a plain link, which the web view follows in place.
  holding = false;
  document.getElementById('plain').click();
})();
