// Quiltmark control panel behaviour: switches between the main and settings
// views, asks the native side for the foreground window's title every two
// seconds, sends a snap for each snap-button click and confirms it in a toast.
// Start reading at "Start" near the bottom; everything above it is the pieces.
//
// The page reaches the native side only through the bridge object that the
// window shell places on the page before this script runs. Without it the
// first statement throws and nothing below runs: the page stays as loaded.
(function () {
  "use strict";

  // The one place that names the shell's bridge object.
  const BRIDGE_NAME = "__QUILTMARK__";

  const bridge = window[BRIDGE_NAME];
  // Bound so that a bridge whose invoke relies on `this` keeps working.
  const invoke = bridge.invoke.bind(bridge);

  const POLL_INTERVAL_MS = 2000;
  const TOAST_SHOWN_MS = 1800;
  // Equals the toast's opacity transition in styles.css: the toast leaves the
  // layout only once it has faded out completely.
  const TOAST_FADE_MS = 200;
  const NO_WINDOW_TEXT = "No active window";
  const SNAP_FAILED_TEXT = "Could not snap window";

  const mainView = document.getElementById("mainView");
  const settingsView = document.getElementById("settingsView");
  const settingsBtn = document.getElementById("settingsBtn");
  const backBtn = document.getElementById("backBtn");
  const activeWindowName = document.getElementById("activeWindowName");
  const toast = document.getElementById("toast");

  let toastTimer = null;

  // A Map rather than an object literal, so that an action such as
  // "constructor" or "__proto__" finds no inherited entry.
  const labels = new Map([
    ["left-half", "Snapped — Left Half"],
    ["right-half", "Snapped — Right Half"],
    ["maximize", "Snapped — Maximized"],
    ["top-left", "Snapped — Top Left"],
    ["top-right", "Snapped — Top Right"],
    ["bottom-left", "Snapped — Bottom Left"],
    ["bottom-right", "Snapped — Bottom Right"],
    ["top-half", "Snapped — Top Half"],
    ["bottom-half", "Snapped — Bottom Half"],
    ["left-third", "Snapped — Left Third"],
    ["center-third", "Snapped — Center"],
    ["right-third", "Snapped — Right Third"],
    ["left-two-thirds", "Snapped — Left 2/3"],
    ["right-two-thirds", "Snapped — Right 2/3"],
  ]);

  function getActionLabel(action) {
    return labels.get(action) ?? "Layout applied";
  }

  function showMain() {
    settingsView.classList.add("hidden");
    mainView.classList.remove("hidden");
  }

  function showSettings() {
    mainView.classList.add("hidden");
    settingsView.classList.remove("hidden");
  }

  // Shows the text at full opacity at once (the toast was out of the layout,
  // so no transition runs), then after 1800 ms drops `show` to fade it and,
  // when the fade is over, takes it out of the layout. A new message during
  // either wait replaces the text and starts the 1800 ms over.
  function showToast(msg) {
    toast.textContent = msg;
    toast.classList.remove("hidden");
    toast.classList.add("show");
    if (toastTimer !== null) {
      clearTimeout(toastTimer);
    }
    toastTimer = setTimeout(() => {
      toast.classList.remove("show");
      toastTimer = setTimeout(() => {
        toast.classList.add("hidden");
        toastTimer = null;
      }, TOAST_FADE_MS);
    }, TOAST_SHOWN_MS);
  }

  // Window titles come from other programs: always written as plain text.
  function setActiveWindowTitle(title) {
    const usable = typeof title === "string" && title.length > 0;
    const text = usable ? title : NO_WINDOW_TEXT;
    // The same title comes back on most polls: writing it again would make
    // the engine lay out and redraw the bar every 2 s for nothing.
    if (activeWindowName.textContent !== text) activeWindowName.textContent = text;
  }

  // Not chained to the previous call: polls may overlap, and whichever
  // settles last decides the text.
  function refreshActiveWindow() {
    invoke("get_active_window", {}).then(setActiveWindowTitle, () =>
      setActiveWindowTitle(null),
    );
  }

  function onSnapClick(event) {
    // currentTarget, not target: a click on the preview or caption counts as
    // a click on the button itself.
    const action = event.currentTarget.getAttribute("data-action");
    invoke("snap_window", { action }).then(
      () => showToast(getActionLabel(action)),
      (error) => {
        showToast(SNAP_FAILED_TEXT);
        console.error(error);
      },
    );
  }

  // Start.
  settingsBtn.addEventListener("click", showSettings);
  backBtn.addEventListener("click", showMain);
  for (const button of document.querySelectorAll(".snap-btn")) {
    button.addEventListener("click", onSnapClick);
  }
  refreshActiveWindow();
  setInterval(refreshActiveWindow, POLL_INTERVAL_MS);
})();
