// The style sheet where a fault would show: the 360 px column in the 800 px
// window, grid and preview geometry, hover and pressed states, the `hidden`
// class, the toast's place, and a long title. Also writes the screenshots of
// both views (800 x 600) that a person looks at to judge the page.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, open_page, screenshot, artifacts_dir } from "./harness.mjs";

let browser;
let page;
before(async () => {
  browser = await launch();
  ({ page } = await open_page(browser, {
    auto: { get_active_window: { fulfil: "Editor" }, snap_window: { fulfil: null } },
  }));
});
after(async () => browser?.close());

const close_to = (actual, expected, what, tolerance = 0.02) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not ${expected}`);

const rect = (selector) =>
  page.locator(selector).first().evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });

// Ends running transitions so computed values are the end state.
const settle_transitions = () =>
  page.evaluate(() => document.getAnimations().forEach((a) => a.finish()));

// Reads RGBA pixels out of a PNG by decoding it in the page itself.
async function pixels_at(png, points) {
  return page.evaluate(
    async ([b64, points]) => {
      const blob = await (await fetch(`data:image/png;base64,${b64}`)).blob();
      const bitmap = await createImageBitmap(blob);
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const ctx = canvas.getContext("2d");
      ctx.drawImage(bitmap, 0, 0);
      return {
        size: [bitmap.width, bitmap.height],
        colours: points.map(([x, y]) => [...ctx.getImageData(x, y, 1, 1).data]),
      };
    },
    [png.toString("base64"), points],
  );
}

test("screenshots: 360 px column at the left, the rest of the 800 x 600 window in the page colour", async () => {
  const column = await page.evaluate(() =>
    [document.documentElement, document.body].map((el) => el.getBoundingClientRect().width),
  );
  assert.deepEqual(column, [360, 360]);
  const bg = [0x1c, 0x1c, 0x1e, 255];
  const { png, file } = await screenshot(page, "main-view.png");
  const shot = await pixels_at(png, [[400, 100], [799, 0], [799, 599], [600, 450], [300, 75]]);
  assert.deepEqual(shot.size, [800, 600]);
  assert.deepEqual(shot.colours.slice(0, 4), [bg, bg, bg, bg], file);
  // Inside the column the active-window bar is drawn in --surface.
  assert.deepEqual(shot.colours[4], [0x2c, 0x2c, 0x2e, 255], "bar surface");

  await page.click("#settingsBtn");
  await page.mouse.move(700, 500);
  await settle_transitions();
  const settings = await screenshot(page, "settings-view.png");
  const s = await pixels_at(settings.png, [[600, 300]]);
  assert.deepEqual(s.colours, [bg]);
  await page.click("#backBtn");
  console.log(`# screenshots in ${artifacts_dir}`);
});

test("grids: Quick Snap buttons 108 px wide, Columns buttons 62.4 px", async () => {
  const widths = await page.evaluate(() =>
    ["quick-snap-grid", "columns-grid"].map((grid) =>
      [...document.querySelectorAll(`.${grid} > .snap-btn`)].map((b) => b.getBoundingClientRect().width),
    ),
  );
  widths[0].forEach((w, i) => close_to(w, 108, `quick snap button ${i + 1}`));
  widths[1].forEach((w, i) => close_to(w, 62.4, `columns button ${i + 1}`));
});

test("previews: each fill cell covers its layout's region", async () => {
  // Filled region in fractions of the preview's inner box: x, y, width, height.
  const expected = {
    "left-half": [[0, 0, 0.5, 1]],
    "right-half": [[0.5, 0, 0.5, 1]],
    maximize: [[0, 0, 1, 1]],
    "top-half": [[0, 0, 1, 0.5]],
    "bottom-half": [[0, 0.5, 1, 0.5]],
  };
  const cells = await page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll(".snap-btn")].map((btn) => {
        const box = btn.querySelector(".snap-preview");
        const b = box.getBoundingClientRect();
        const inner = { x: b.x + box.clientLeft, y: b.y + box.clientTop, w: box.clientWidth, h: box.clientHeight };
        return [
          btn.dataset.action,
          {
            box: [b.width, b.height],
            cells: [...box.children].map((c) => {
              const r = c.getBoundingClientRect();
              return { fill: c.classList.contains("sp-fill"), r: [r.x - inner.x, r.y - inner.y, r.width, r.height], inner };
            }),
          },
        ];
      }),
    ),
  );
  for (const [action, regions] of Object.entries(expected)) {
    const { cells: found } = cells[action];
    const fills = found.filter((c) => c.fill);
    assert.equal(fills.length, regions.length, action);
    fills.forEach((c, i) => {
      const [fx, fy, fw, fh] = regions[i];
      const { w, h } = c.inner;
      [fx * w, fy * h, fw * w, fh * h].forEach((v, k) => close_to(c.r[k], v, `${action} fill [${k}]`));
    });
  }
  // Half cells in the 34 x 22 inner box.
  close_to(cells["left-half"].cells[0].r[2], 17, "left half width");
  close_to(cells["top-half"].cells[0].r[3], 11, "top half height");
  // Quarters: 14.75 x 8.75 cells in document order, row by row.
  const quad_origin = { "top-left": [0, 0], "top-right": [1, 0], "bottom-left": [0, 1], "bottom-right": [1, 1] };
  for (const [action, [col, row]] of Object.entries(quad_origin)) {
    const { box, cells: found } = cells[action];
    assert.deepEqual(box, [36, 24], action);
    const fill = found.find((c) => c.fill).r;
    close_to(fill[0], 1.5 + col * (14.75 + 1.5), `${action} x`);
    close_to(fill[1], 1.5 + row * (8.75 + 1.5), `${action} y`);
    close_to(fill[2], 14.75, `${action} width`);
    close_to(fill[3], 8.75, `${action} height`);
  }
  // Columns: a 34 x 18 box, cells about 8.67 x 13 in one row.
  const thirds = { "left-third": [0], "center-third": [1], "right-third": [2], "left-two-thirds": [0, 1], "right-two-thirds": [1, 2] };
  for (const [action, columns] of Object.entries(thirds)) {
    const { box, cells: found } = cells[action];
    assert.deepEqual(box, [34, 18], action);
    const fills = found.filter((c) => c.fill).map((c) => c.r);
    assert.equal(fills.length, columns.length, action);
    fills.forEach((r, i) => {
      close_to(r[0], 1.5 + columns[i] * (26 / 3 + 1.5), `${action} cell x`);
      close_to(r[1], 1.5, `${action} cell y`);
      close_to(r[2], 26 / 3, `${action} cell width`);
      close_to(r[3], 13, `${action} cell height`);
    });
  }
});

test("snap button: hover raises it by 1 px, pressing sets it back", async () => {
  const btn = '.snap-btn[data-action="maximize"]';
  await page.mouse.move(700, 500);
  await settle_transitions();
  const rest = await rect(btn);
  const rest_style = await page.locator(btn).evaluate((el) => getComputedStyle(el).backgroundColor);
  await page.mouse.move(rest.x + rest.width / 2, rest.y + rest.height / 2);
  await settle_transitions();
  const hover = await rect(btn);
  const hover_style = await page.locator(btn).evaluate((el) => {
    const s = getComputedStyle(el);
    return [s.backgroundColor, s.borderTopColor, s.color];
  });
  close_to(hover.y, rest.y - 1, "hovered top");
  assert.equal(rest_style, "rgb(44, 44, 46)");
  assert.deepEqual(hover_style, ["rgb(58, 58, 60)", "rgba(10, 132, 255, 0.4)", "rgb(245, 245, 247)"]);
  await page.mouse.down();
  await settle_transitions();
  close_to((await rect(btn)).y, rest.y, "pressed top");
  await page.mouse.up();
  await page.mouse.move(700, 500);
  await settle_transitions();
});

test("`hidden` wins over every display value", async () => {
  const displays = await page.evaluate(() =>
    [".header", ".snap-btn", ".quick-snap-grid", ".toggle", ".logo-icon", "#toast"].map((sel) => {
      const el = document.querySelector(sel);
      const had = el.classList.contains("hidden");
      el.classList.add("hidden");
      const display = getComputedStyle(el).display;
      if (!had) el.classList.remove("hidden");
      return [sel, display];
    }),
  );
  for (const [sel, display] of displays) assert.equal(display, "none", sel);
});

test("toast: centred on the 800 px window, 16 px above its bottom, over the header", async () => {
  await page.click('.snap-btn[data-action="left-two-thirds"]');
  const r = await rect("#toast");
  const style = await page.locator("#toast").evaluate((el) => {
    const s = getComputedStyle(el);
    return [s.position, s.pointerEvents, s.zIndex, s.whiteSpace];
  });
  close_to(r.x + r.width / 2, 400, "toast centre", 0.5);
  close_to(r.y + r.height, 584, "toast bottom", 0.5);
  assert.deepEqual(style, ["fixed", "none", "100", "nowrap"]);
  await screenshot(page, "main-view-toast.png");
});

test("a long title stays on one line with an ellipsis; the bar and dot keep their size", async () => {
  const measure = () =>
    page.evaluate(() => {
      const name = document.getElementById("activeWindowName");
      const bar = name.parentElement.getBoundingClientRect();
      const dot = name.previousElementSibling.getBoundingClientRect();
      const s = getComputedStyle(name);
      return {
        bar: [bar.width, bar.height],
        dot: [dot.width, dot.height],
        overflowing: name.scrollWidth > name.clientWidth,
        right: name.getBoundingClientRect().right <= bar.right,
        style: [s.whiteSpace, s.textOverflow, s.overflow],
      };
    });
  const short = await measure();
  await page
    .locator("#activeWindowName")
    .evaluate((el) => (el.textContent = "A very long window title ".repeat(12)));
  const long = await measure();
  assert.deepEqual(long.bar, short.bar);
  assert.deepEqual(long.dot, [7, 7]);
  assert.equal(long.overflowing, true);
  assert.equal(long.right, true);
  assert.deepEqual(long.style, ["nowrap", "ellipsis", "hidden"]);
});

test("toggles: checked track in the accent, knob 16 px to the right", async () => {
  await page.click("#settingsBtn");
  const read = () =>
    page.locator("#trayToggle + .toggle-slider").evaluate((el) => ({
      track: getComputedStyle(el).backgroundColor,
      knob: getComputedStyle(el, "::before").transform,
    }));
  await settle_transitions();
  assert.deepEqual(await read(), { track: "rgb(10, 132, 255)", knob: "matrix(1, 0, 0, 1, 16, 0)" });
  await page.click("#trayToggle + .toggle-slider");
  await settle_transitions();
  assert.deepEqual(await read(), { track: "rgb(58, 58, 60)", knob: "none" });
  await page.click("#backBtn");
});

test("the header stays at the top while the page scrolls", async () => {
  const tall = await page.evaluate(() => document.documentElement.scrollHeight);
  assert.ok(tall > 600, `page is ${tall} px tall`);
  await page.mouse.move(100, 300);
  await page.mouse.wheel(0, 400);
  await page.waitForFunction(() => window.scrollY > 0);
  close_to((await rect(".header")).y, 0, "header top");
  await page.evaluate(() => window.scrollTo(0, 0));
});
