// The control panel document as loaded: head order and the web-font request,
// the body's parts, the fourteen snap buttons and seven shortcut rows (as
// tables), the settings view, and that the page loads cleanly offline.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, open_page } from "./harness.mjs";

let browser;
let loaded;
before(async () => {
  browser = await launch();
  loaded = await open_page(browser);
});
after(async () => browser?.close());

const snap_buttons = [
  // grid, action, title, caption, preview classes, cells (class list per cell)
  ["quick-snap-grid", "left-half", "Left Half", "Left Half", "", ["sp-fill left", "sp-empty right"]],
  ["quick-snap-grid", "right-half", "Right Half", "Right Half", "", ["sp-empty left", "sp-fill right"]],
  ["quick-snap-grid", "maximize", "Maximize", "Maximize", "", ["sp-fill full"]],
  ["quick-snap-grid", "top-left", "Top Left", "Top Left", "quad",
    ["sp-fill tl", "sp-empty tr", "sp-empty bl", "sp-empty br"]],
  ["quick-snap-grid", "top-right", "Top Right", "Top Right", "quad",
    ["sp-empty tl", "sp-fill tr", "sp-empty bl", "sp-empty br"]],
  ["quick-snap-grid", "bottom-left", "Bottom Left", "Bot Left", "quad",
    ["sp-empty tl", "sp-empty tr", "sp-fill bl", "sp-empty br"]],
  ["quick-snap-grid", "bottom-right", "Bottom Right", "Bot Right", "quad",
    ["sp-empty tl", "sp-empty tr", "sp-empty bl", "sp-fill br"]],
  ["quick-snap-grid", "top-half", "Top Half", "Top Half", "", ["sp-fill top", "sp-empty bottom"]],
  ["quick-snap-grid", "bottom-half", "Bottom Half", "Bot Half", "", ["sp-empty top", "sp-fill bottom"]],
  ["columns-grid", "left-third", "Left Third", "Left Third", "thirds", ["sp-fill", "sp-empty", "sp-empty"]],
  ["columns-grid", "center-third", "Center Third", "Center", "thirds", ["sp-empty", "sp-fill", "sp-empty"]],
  ["columns-grid", "right-third", "Right Third", "Right Third", "thirds", ["sp-empty", "sp-empty", "sp-fill"]],
  ["columns-grid", "left-two-thirds", "Left Two Thirds", "Left 2/3", "thirds", ["sp-fill", "sp-fill", "sp-empty"]],
  ["columns-grid", "right-two-thirds", "Right Two Thirds", "Right 2/3", "thirds", ["sp-empty", "sp-fill", "sp-fill"]],
];

const shortcut_rows = [
  ["Left Half", ["Ctrl", "Alt", "\u2190"]],
  ["Right Half", ["Ctrl", "Alt", "\u2192"]],
  ["Maximize", ["Ctrl", "Alt", "\u2191"]],
  ["Top Left", ["Ctrl", "Alt", "U"]],
  ["Top Right", ["Ctrl", "Alt", "I"]],
  ["Bot Left", ["Ctrl", "Alt", "J"]],
  ["Bot Right", ["Ctrl", "Alt", "K"]],
];

test("head: charset, viewport, title, then font service and own style sheet last", async () => {
  const head = await loaded.page.evaluate(() => ({
    lang: document.documentElement.lang,
    doctype: document.doctype?.name,
    charset: document.characterSet,
    elements: [...document.head.children].map((el) => ({
      tag: el.localName,
      charset: el.getAttribute("charset"),
      name: el.getAttribute("name"),
      content: el.getAttribute("content"),
      rel: el.getAttribute("rel"),
      href: el.getAttribute("href"),
      text: el.textContent,
    })),
  }));
  assert.equal(head.doctype, "html");
  assert.equal(head.lang, "en");
  assert.equal(head.charset, "UTF-8");
  const [charset, viewport, title, preconnect, fonts, own] = head.elements;
  assert.equal(head.elements.length, 6);
  assert.deepEqual([charset.tag, charset.charset], ["meta", "UTF-8"]);
  assert.deepEqual(
    [viewport.tag, viewport.name, viewport.content],
    ["meta", "viewport", "width=device-width, initial-scale=1.0"],
  );
  assert.deepEqual([title.tag, title.text], ["title", "Quiltmark"]);
  assert.equal(preconnect.rel, "preconnect");
  assert.match(new URL(preconnect.href).origin, /^https:\/\/[a-z0-9.-]+$/);
  assert.equal(fonts.rel, "stylesheet");
  const font_url = new URL(fonts.href);
  assert.equal(font_url.protocol, "https:");
  assert.equal(font_url.pathname, "/css2");
  assert.deepEqual(
    [...font_url.searchParams],
    [
      ["family", "Inter:wght@400;500;600;700"],
      ["display", "swap"],
    ],
  );
  assert.deepEqual([own.tag, own.rel, own.href], ["link", "stylesheet", "styles.css"]);
});

test("offline, the font request fails quietly and the page still runs", async () => {
  const { page, console_errors, page_errors, outside_requests } = loaded;
  assert.ok(
    outside_requests.some((u) => new URL(u).pathname === "/css2"),
    `font style sheet was requested: ${outside_requests}`,
  );
  assert.deepEqual(page_errors, []);
  // Chromium reports the failed style sheet load itself; nothing else may
  // reach the console.
  assert.deepEqual(
    console_errors.filter((t) => !/net::ERR_INTERNET_DISCONNECTED/.test(t)),
    [],
  );
  assert.equal(await page.locator("#activeWindowName").textContent(), "Editor");
});

test("body: header, two views, hidden empty toast, then main.js as a plain script", async () => {
  const body = await loaded.page.evaluate(() =>
    [...document.body.children].map((el) => ({
      tag: el.localName,
      id: el.id,
      classes: [...el.classList],
      text: el.textContent,
      src: el.getAttribute("src"),
      type: el.getAttribute("type"),
      defer: el.defer,
      async: el.hasAttribute("async"),
    })),
  );
  assert.deepEqual(
    body.map((e) => [e.tag, e.id, e.classes.join(" ")]),
    [
      ["div", "", "header"],
      ["div", "mainView", ""],
      ["div", "settingsView", "hidden"],
      ["div", "toast", "toast hidden"],
      ["script", "", ""],
    ],
  );
  assert.equal(body[3].text, "");
  const script = body[4];
  assert.deepEqual([script.src, script.type, script.defer, script.async], ["main.js", null, false, false]);
});

test("header: logo mark and name, gear button drawn as described", async () => {
  const header = await loaded.page.evaluate(() => {
    const logo = document.querySelector(".header > .logo");
    const btn = document.querySelector(".header > .header-actions > button");
    const svg = btn.querySelector("svg");
    const path = svg.querySelector("path");
    const circle = svg.querySelector("circle");
    const box = path.getBBox();
    return {
      mark_spans: [...logo.querySelectorAll(":scope > .logo-icon > span")].map((s) => s.textContent),
      name: [...logo.childNodes].filter((n) => n.nodeType === 3).map((n) => n.data.trim()).join(""),
      btn: { id: btn.id, classes: btn.className, title: btn.title, text: btn.textContent.trim() },
      svg: ["width", "height", "viewBox", "fill", "stroke", "stroke-width"].map((a) => svg.getAttribute(a)),
      circle: ["cx", "cy", "r"].map((a) => circle.getAttribute(a)),
      box: [box.x, box.y, box.width, box.height].map((v) => Math.round(v * 100) / 100),
      ends: path.getAttribute("d").match(/A2 2 /g).length,
    };
  });
  assert.deepEqual(header.mark_spans, ["", "", ""]);
  assert.equal(header.name, "Quiltmark");
  assert.deepEqual(header.btn, { id: "settingsBtn", classes: "icon-btn", title: "Settings", text: "" });
  assert.deepEqual(header.svg, ["16", "16", "0 0 24 24", "none", "currentColor", "2"]);
  assert.deepEqual(header.circle, ["12", "12", "3"]);
  // The axis teeth reach to 1 unit from every edge; eight rounded ends.
  assert.deepEqual(header.box, [1, 1, 22, 22]);
  assert.equal(header.ends, 8);
});

test("main view: bar, section labels and the grids in order", async () => {
  const main = await loaded.page.evaluate(() =>
    [...document.getElementById("mainView").children].map((el) => [el.className, el.children.length]),
  );
  assert.deepEqual(main, [
    ["active-window-bar", 2],
    ["section-label", 0],
    ["quick-snap-grid", 9],
    ["section-label", 0],
    ["columns-grid", 5],
    ["section-label", 0],
    ["shortcuts-list", 7],
  ]);
  const labels = await loaded.page.locator("#mainView > .section-label").allTextContents();
  assert.deepEqual(labels, ["Quick Snap", "Columns", "Keyboard Shortcuts"]);
  const bar = await loaded.page.evaluate(() => {
    const bar = document.querySelector(".active-window-bar");
    return [...bar.children].map((el) => [el.localName, el.className, el.id]);
  });
  assert.deepEqual(bar, [
    ["div", "active-window-dot", ""],
    ["span", "", "activeWindowName"],
  ]);
});

test("snap buttons: every action, title, caption and preview cell", async () => {
  const found = await loaded.page.evaluate(() =>
    [...document.querySelectorAll(".snap-btn")].map((btn) => ({
      grid: btn.parentElement.className,
      classes: btn.className,
      action: btn.getAttribute("data-action"),
      title: btn.title,
      children: [...btn.children].map((c) => c.localName),
      caption: btn.querySelector(":scope > span").textContent,
      preview: btn.querySelector(":scope > div").className,
      cells: [...btn.querySelectorAll(":scope > div > *")].map((c) => `${c.localName}.${c.className}`),
    })),
  );
  assert.equal(found.length, snap_buttons.length);
  snap_buttons.forEach(([grid, action, title, caption, preview, cells], i) => {
    const wide = grid === "columns-grid" ? " wide" : "";
    assert.deepEqual(
      found[i],
      {
        grid,
        classes: `snap-btn${wide}`,
        action,
        title,
        children: ["div", "span"],
        caption,
        preview: `snap-preview${preview ? ` ${preview}` : ""}`,
        cells: cells.map((c) => `div.${c}`),
      },
      `button ${i + 1} (${action})`,
    );
  });
});

test("shortcut rows: labels and key caps with the arrow characters", async () => {
  const rows = await loaded.page.evaluate(() =>
    [...document.querySelectorAll(".shortcuts-list > *")].map((row) => ({
      classes: row.className,
      label: row.querySelector(":scope > span").textContent,
      keys_class: row.children[1].className,
      keys: [...row.children[1].children].map((k) => `${k.localName}:${k.textContent}`),
    })),
  );
  assert.deepEqual(
    rows,
    shortcut_rows.map(([label, keys]) => ({
      classes: "shortcut-row",
      label,
      keys_class: "keys",
      keys: keys.map((k) => `kbd:${k}`),
    })),
  );
});

test("settings view: back button, sections, rows, controls and About", async () => {
  const s = await loaded.page.evaluate(() => {
    const view = document.getElementById("settingsView");
    const back = document.getElementById("backBtn");
    const svg = back.querySelector("svg");
    const rows = [...view.querySelectorAll(".settings-row")].map((row) => {
      const control = row.children[1];
      const input = control.matches("input") ? control : control.querySelector("input");
      return {
        title: row.querySelector(".settings-row-title").textContent,
        sub: row.querySelector(".settings-row-sub").textContent,
        control: control.localName + (control.className ? `.${control.className}` : ""),
        input: {
          id: input.id,
          type: input.type,
          checked: input.checked,
          value: input.value,
          min: input.getAttribute("min"),
          max: input.getAttribute("max"),
        },
        slider: control.matches("label") ? control.lastElementChild.className : null,
      };
    });
    const link = view.querySelector("a");
    return {
      header: [...view.children[0].children].map((c) => c.localName + (c.id ? `#${c.id}` : "")),
      header_text: view.children[0].querySelector("span").textContent,
      back: {
        classes: back.className,
        title: back.getAttribute("title"),
        text: back.textContent.trim(),
        first: back.firstElementChild.localName,
        svg: ["width", "height", "viewBox", "fill", "stroke", "stroke-width"].map((a) => svg.getAttribute(a)),
        points: svg.querySelector("polyline").getAttribute("points").trim().split(/[\s,]+/).map(Number),
      },
      sections: [...view.querySelectorAll(":scope > .settings-section")].map(
        (sec) => sec.firstElementChild.className + ":" + sec.firstElementChild.textContent,
      ),
      rows,
      about: {
        marks: view.querySelector(".about-logo > .logo-icon.sm").children.length,
        name: view.querySelector(".about-name").textContent,
        version: view.querySelector(".about-version").textContent,
        link: { classes: link.className, href: link.href, text: link.textContent, target: link.getAttribute("target") },
      },
    };
  });
  assert.deepEqual(s.header, ["button#backBtn", "span"]);
  assert.equal(s.header_text, "Settings");
  assert.deepEqual(s.back, {
    classes: "back-btn",
    title: null,
    text: "Back",
    first: "svg",
    svg: ["16", "16", "0 0 24 24", "none", "currentColor", "2.5"],
    points: [15, 18, 9, 12, 15, 6],
  });
  assert.deepEqual(s.sections, [
    "settings-label:General",
    "settings-label:Window Snapping",
    "settings-label:About",
  ]);
  const toggle = (id) => ({ id, type: "checkbox", checked: true, value: "on", min: null, max: null });
  assert.deepEqual(s.rows, [
    { title: "Launch at startup", sub: "Start Quiltmark when Windows boots", control: "label.toggle",
      input: toggle("startupToggle"), slider: "toggle-slider" },
    { title: "Show in system tray", sub: "Keep Quiltmark running in the background", control: "label.toggle",
      input: toggle("trayToggle"), slider: "toggle-slider" },
    { title: "Snap gap", sub: "Space between snapped windows (px)", control: "input.settings-input",
      input: { id: "snapGap", type: "number", checked: false, value: "6", min: "0", max: "20" }, slider: null },
  ]);
  assert.equal(s.about.marks, 3);
  assert.equal(s.about.name, "Quiltmark");
  assert.equal(s.about.version, "Version 1.0.0 \u2014 Windows");
  assert.equal(s.about.link.classes, "about-link");
  assert.equal(s.about.link.target, null);
  const site = new URL(s.about.link.href);
  assert.equal(site.protocol, "https:");
  assert.equal(s.about.link.text, site.hostname);
});
