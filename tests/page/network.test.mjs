// The page on a network that stalls, in Chromium (the engine of WebView2)
// with the shells' real stylesheet-deadline script injected before the page,
// as both shells inject it. The web-font service's style sheet either never
// answers, or answers after 150 ms with an Inter face (a real font file) that
// the page then uses. Real timers here: the deadline is measured from the
// navigation's start.
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFile } from "node:fs/promises";
import { launch, open_page, calls } from "./harness.mjs";

const asset_dump = process.env.QM_ASSET_DUMP;
const font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const font_css = "https://fonts.googleapis.com/css2**";
const font_files = "https://fonts.gstatic.com/**";

let browser;
let deadline_script;
let opened = [];
before(async () => {
  assert.ok(asset_dump, "QM_ASSET_DUMP names the build's asset_dump");
  deadline_script = execFileSync(asset_dump, ["script", "stylesheet-deadline"], {
    encoding: "utf8",
  });
  browser = await launch();
});
after(async () => browser?.close());
afterEach(async () => {
  await Promise.all(opened.map((o) => o.context.close()));
  opened = [];
});

// The page as the shells show it: the deadline script first, then the font
// service's requests answered by `answer_css` (never, when it does not).
async function open_behind(answer_css) {
  const o = await open_page(browser, {
    clock: false,
    wait_until: "commit",
    prepare: async (context, page) => {
      await page.addInitScript(deadline_script);
      await context.route(font_css, answer_css);
      const font = await readFile(font_file);
      await context.route(font_files, (route) =>
        route.fulfill({ status: 200, contentType: "font/ttf", body: font }),
      );
    },
  });
  opened.push(o);
  // main.js runs only once no style sheet in the head is pending.
  await o.page.waitForFunction(() => document.readyState !== "loading", null, { timeout: 15000 });
  return o;
}

const font_link = (page) =>
  page.evaluate(() => document.querySelector('link[href^="https://fonts.googleapis.com/"]') !== null);

test("a font service that never answers: the page is drawn without it and its script runs", async () => {
  const { page } = await open_behind(() => {}); // never fulfilled
  // The paint is recorded a frame after the script has run.
  await page.waitForFunction(() => performance.getEntriesByName("first-contentful-paint").length,
    null, { timeout: 15000 });
  const ready_at = await page.evaluate(
    () => performance.getEntriesByType("navigation")[0].domContentLoadedEventStart);
  assert.equal(await font_link(page), false, "the hanging style sheet was taken out");
  assert.ok(ready_at < 8000, `the page's script ran ${ready_at} ms after the start`);
  // The page works: its first title read went out.
  assert.equal((await calls(page, "get_active_window")).length, 1);
  const family = await page.evaluate(() => getComputedStyle(document.body).fontFamily);
  assert.match(family, /^Inter, /);
  // No Inter face was declared: the fallback faces draw the text.
  assert.equal(await page.evaluate(() => [...document.fonts].length), 0);
});

test("a font service that answers in time: its face is used", async () => {
  const css = `@font-face { font-family: 'Inter'; font-weight: 400;
    src: url(https://fonts.gstatic.com/s/inter/test.ttf) format('truetype'); }`;
  const { page } = await open_behind(async (route) => {
    await new Promise((resolve) => setTimeout(resolve, 150));
    await route.fulfill({ status: 200, contentType: "text/css", body: css });
  });
  assert.equal(await font_link(page), true, "the style sheet that arrived stays");
  const faces = await page.evaluate(async () => {
    await document.fonts.ready;
    return [...document.fonts].map((f) => `${f.family} ${f.status}`);
  });
  assert.deepEqual(faces, ["Inter loaded"]);
});
