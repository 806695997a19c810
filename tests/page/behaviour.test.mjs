// What main.js does: the snap handler and its toasts, the title polling, the
// toast's state machine, the view switch, and a page without a bridge. Timers
// run on Playwright's fake clock; calls that tests must order stay pending in
// the mock bridge until settled by hand.
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import {
  launch, open_page, calls, settle, set_auto, pending, flush, text_of, class_list,
} from "./harness.mjs";

let browser;
let opened = [];
before(async () => {
  browser = await launch();
});
after(async () => browser?.close());
afterEach(async () => {
  await Promise.all(opened.map((o) => o.context.close()));
  opened = [];
});

async function open(options) {
  const o = await open_page(browser, options);
  opened.push(o);
  return o;
}

const toast_texts = [
  ["left-half", "Snapped \u2014 Left Half"],
  ["right-half", "Snapped \u2014 Right Half"],
  ["maximize", "Snapped \u2014 Maximized"],
  ["top-left", "Snapped \u2014 Top Left"],
  ["top-right", "Snapped \u2014 Top Right"],
  ["bottom-left", "Snapped \u2014 Bottom Left"],
  ["bottom-right", "Snapped \u2014 Bottom Right"],
  ["top-half", "Snapped \u2014 Top Half"],
  ["bottom-half", "Snapped \u2014 Bottom Half"],
  ["left-third", "Snapped \u2014 Left Third"],
  ["center-third", "Snapped \u2014 Center"],
  ["right-third", "Snapped \u2014 Right Third"],
  ["left-two-thirds", "Snapped \u2014 Left 2/3"],
  ["right-two-thirds", "Snapped \u2014 Right 2/3"],
];

const snap = (action) => `.snap-btn[data-action="${action}"]`;

test("each snap button sends its action and confirms it with its own text", async () => {
  const { page, console_errors } = await open({
    auto: { get_active_window: { fulfil: "Editor" }, snap_window: { fulfil: null } },
  });
  for (const [action, text] of toast_texts) {
    await page.click(snap(action));
    const sent = await calls(page, "snap_window");
    assert.deepEqual(sent.at(-1), { cmd: "snap_window", args: { action }, settled: true });
    assert.equal(await text_of(page, "#toast"), text, action);
    assert.deepEqual(await class_list(page, "#toast"), ["toast", "show"]);
  }
  assert.equal((await calls(page, "snap_window")).length, toast_texts.length);
  assert.deepEqual(console_errors.filter((t) => !/net::/.test(t)), []);
});

test("a click on a preview or caption counts; an unknown action gets the generic text", async () => {
  const { page } = await open({
    auto: { get_active_window: { fulfil: "Editor" }, snap_window: { fulfil: null } },
  });
  await page.click(`${snap("center-third")} .snap-preview`);
  assert.equal(await text_of(page, "#toast"), "Snapped \u2014 Center");
  await page.click(`${snap("bottom-half")} span`);
  assert.equal(await text_of(page, "#toast"), "Snapped \u2014 Bottom Half");
  // Names that every plain object inherits must not pass for table entries.
  for (const action of ["constructor", "__proto__", "Left-Half"]) {
    await page.locator(snap("maximize")).evaluate((b, a) => b.setAttribute("data-action", a), action);
    await page.click(snap(action));
    assert.deepEqual((await calls(page, "snap_window")).at(-1).args, { action });
    assert.equal(await text_of(page, "#toast"), "Layout applied", action);
    await page.locator(snap(action)).evaluate((b) => b.setAttribute("data-action", "maximize"));
  }
});

test("a rejected snap shows the failure toast and logs the rejection", async () => {
  const reason = "invalid args `action` for command `snap_window`: command snap_window missing required key action";
  const { page, console_errors } = await open({
    auto: { get_active_window: { fulfil: "Editor" }, snap_window: { reject: reason } },
  });
  await page.click(snap("left-half"));
  assert.equal(await text_of(page, "#toast"), "Could not snap window");
  assert.ok(console_errors.includes(reason), JSON.stringify(console_errors));
});

test("overlapping snaps: the toast follows the call that settles last", async () => {
  const { page } = await open();
  await page.click(snap("left-half"));
  await page.click(snap("maximize"));
  await page.click(snap("right-third"));
  const [first, second, third] = await pending(page, "snap_window");
  await settle(page, second, { fulfil: null });
  await flush(page);
  assert.equal(await text_of(page, "#toast"), "Snapped \u2014 Maximized");
  await settle(page, third, { reject: "boom" });
  await flush(page);
  assert.equal(await text_of(page, "#toast"), "Could not snap window");
  await settle(page, first, { fulfil: null });
  await flush(page);
  assert.equal(await text_of(page, "#toast"), "Snapped \u2014 Left Half");
});

test("titles: polled at load and every 2000 ms in both views, written as plain text", async () => {
  const { page } = await open({ auto: { get_active_window: { fulfil: "First" } } });
  const polls = async () => (await calls(page, "get_active_window")).length;
  assert.equal(await polls(), 1);
  assert.deepEqual((await calls(page, "get_active_window"))[0].args ?? {}, {});
  assert.equal(await text_of(page, "#activeWindowName"), "First");
  await page.clock.runFor(1999);
  assert.equal(await polls(), 1);
  await page.clock.runFor(1);
  assert.equal(await polls(), 2);

  await page.click("#settingsBtn");
  const markup = '<b>bold</b><img src="x" onerror="window.__injected = 1">';
  await set_auto(page, "get_active_window", { fulfil: markup });
  await page.clock.runFor(2000);
  assert.equal(await polls(), 3);
  await page.click("#backBtn");
  const shown = await page.locator("#activeWindowName").evaluate((el) => ({
    text: el.textContent,
    elements: el.children.length,
    injected: window.__injected ?? null,
  }));
  assert.deepEqual(shown, { text: markup, elements: 0, injected: null });

  const cases = [
    ["", { fulfil: "" }],
    ["no value", { fulfil: null }],
    ["undefined", {}],
    ["rejected", { reject: "bridge gone" }],
  ];
  for (const [name, outcome] of cases) {
    await set_auto(page, "get_active_window", { fulfil: "Before" });
    await page.clock.runFor(2000);
    assert.equal(await text_of(page, "#activeWindowName"), "Before");
    await set_auto(page, "get_active_window", outcome);
    await page.clock.runFor(2000);
    assert.equal(await text_of(page, "#activeWindowName"), "No active window", name);
  }
});

test("polls are not chained: a late answer does not hold back the next poll", async () => {
  const { page, console_errors } = await open({ auto: {} });
  await page.clock.runFor(4000);
  assert.deepEqual(await pending(page, "get_active_window"), [0, 1, 2]);
  await settle(page, 2, { fulfil: "Newest" });
  await settle(page, 0, { fulfil: "Oldest" });
  await flush(page);
  // Whichever call settles last decides the text.
  assert.equal(await text_of(page, "#activeWindowName"), "Oldest");
  await settle(page, 1, { reject: "late failure" });
  await flush(page);
  assert.equal(await text_of(page, "#activeWindowName"), "No active window");
  // A failed title read is not an error worth logging.
  assert.deepEqual(console_errors.filter((t) => !/net::/.test(t)), []);
});

test("toast: hidden, shown, fading and hidden again, re-armed by each new message", async () => {
  const { page } = await open({
    auto: { get_active_window: { fulfil: "Editor" }, snap_window: { fulfil: null } },
  });
  const state = async () => {
    const classes = (await class_list(page, "#toast")).join(" ");
    return { "toast hidden": "Hidden", "toast show": "Shown", toast: "Fading" }[classes] ?? classes;
  };
  assert.equal(await state(), "Hidden");

  // Hidden -> Shown, at full opacity at once (no fade-in from the hidden state).
  await page.click(snap("left-half"));
  assert.equal(await state(), "Shown");
  assert.equal(await page.locator("#toast").evaluate((el) => getComputedStyle(el).opacity), "1");

  // Shown -> Shown: a second message 1000 ms later restarts the 1800 ms.
  await page.clock.runFor(1000);
  await page.click(snap("right-half"));
  await page.clock.runFor(1799);
  assert.equal(await state(), "Shown");
  assert.equal(await text_of(page, "#toast"), "Snapped \u2014 Right Half");
  await page.clock.runFor(1);
  assert.equal(await state(), "Fading");
  // The fade is the element's declared opacity transition. (Its running
  // animation is not looked for: CSS transitions run on real time, not the
  // test's clock, so on a busy machine it may be over before it is read.)
  const fade = await page.locator("#toast").evaluate((el) => {
    const style = getComputedStyle(el);
    return [style.transitionProperty, style.transitionDuration];
  });
  assert.deepEqual(fade, ["opacity", "0.2s"]);

  // Fading -> Shown: the pending 200 ms step is cancelled.
  await page.clock.runFor(100);
  await page.click(snap("maximize"));
  assert.equal(await state(), "Shown");
  assert.equal(await text_of(page, "#toast"), "Snapped \u2014 Maximized");
  await page.clock.runFor(1799);
  assert.equal(await state(), "Shown");
  await page.clock.runFor(1);
  assert.equal(await state(), "Fading");
  await page.clock.runFor(199);
  assert.equal(await state(), "Fading");
  await page.clock.runFor(1);
  assert.equal(await state(), "Hidden");
  assert.equal(await page.locator("#toast").evaluate((el) => getComputedStyle(el).display), "none");
});

test("view switch: settings and back, header and polling in both", async () => {
  const { page } = await open();
  const views = async () =>
    page.evaluate(() =>
      ["mainView", "settingsView"].map((id) => document.getElementById(id).classList.contains("hidden")),
    );
  assert.deepEqual(await views(), [false, true]);
  await page.click("#settingsBtn");
  assert.deepEqual(await views(), [true, false]);
  assert.ok(await page.locator(".header").isVisible());
  assert.ok(await page.locator("#settingsBtn").isEnabled());
  await page.click("#settingsBtn");
  assert.deepEqual(await views(), [true, false]);
  await page.click("#backBtn");
  assert.deepEqual(await views(), [false, true]);
});

test("settings controls, shortcut keys and Enter on a button", async () => {
  const { page } = await open({
    auto: { get_active_window: { fulfil: "Editor" }, snap_window: { fulfil: null } },
  });
  await page.keyboard.press("Control+Alt+ArrowLeft");
  await page.keyboard.press("Control+Alt+U");
  await page.click("#settingsBtn");
  // A click anywhere on the switch flips it; the number field takes input.
  await page.click("#startupToggle + .toggle-slider");
  await page.fill("#snapGap", "25");
  assert.equal(await page.locator("#startupToggle").isChecked(), false);
  assert.equal(await page.locator("#snapGap").inputValue(), "25");
  assert.deepEqual(await calls(page, "snap_window"), []);
  await page.click("#backBtn");
  await page.focus(snap("top-right"));
  await page.keyboard.press("Enter");
  assert.deepEqual(await calls(page, "snap_window"), [
    { cmd: "snap_window", args: { action: "top-right" }, settled: true },
  ]);
});

test("without the bridge the page stays as loaded and nothing reacts", async () => {
  const { page, page_errors } = await open({ bridge: false });
  assert.equal(page_errors.length, 1, JSON.stringify(page_errors));
  await page.click(snap("left-half"));
  await page.click("#settingsBtn");
  await page.clock.runFor(10000);
  const view = await page.evaluate(() => ({
    title: document.getElementById("activeWindowName").textContent,
    toast: [document.getElementById("toast").className, document.getElementById("toast").textContent],
    main_hidden: document.getElementById("mainView").classList.contains("hidden"),
    settings_hidden: document.getElementById("settingsView").classList.contains("hidden"),
  }));
  assert.deepEqual(view, {
    title: "No active window",
    toast: ["toast hidden", ""],
    main_hidden: false,
    settings_hidden: true,
  });
});
