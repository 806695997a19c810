// Shared fixture of the page tests: starts Debian's Chromium through
// playwright-core, serves src/ on a made-up origin by route interception (no
// server, no internet), and injects a mock of the shell's bridge object before
// the page's own scripts run. Start reading at open_page().
//
// The mock records every invoke call. Commands listed in `auto` settle at once
// with the given outcome; every other call stays pending until the test
// settles it with settle(page, index, outcome), so tests decide the order in
// which overlapping calls complete.
import { chromium } from "playwright-core";
import { readFile, mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const page_dir = path.resolve(process.env.QM_PAGE_DIR ?? path.join(here, "../../src"));
export const artifacts_dir = path.resolve(
  process.env.QM_ARTIFACTS_DIR ?? path.join(here, "../../build/artifacts/page"),
);
export const origin = "http://quiltmark.test";
export const page_url = `${origin}/index.html`;

const chromium_path = process.env.QM_CHROMIUM ?? "/usr/bin/chromium";

// The machines have no internet: without the networking flags Chromium keeps
// trying to reach its update and sync services.
const chromium_args = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  // Nothing leaves the machine, not even the font service's preconnect,
  // which route interception does not see.
  "--host-resolver-rules=MAP * ~NOTFOUND",
];

const content_types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
};

export async function launch() {
  return chromium.launch({ executablePath: chromium_path, args: chromium_args, headless: true });
}

// Serves only files of src/ by their exact name; anything else, the web-font
// service included, fails as it would on a machine without network.
async function serve(route, outside_requests) {
  const url = new URL(route.request().url());
  if (url.origin !== origin) {
    outside_requests.push(url.href);
    return route.abort("internetdisconnected");
  }
  const name = path.posix.normalize(decodeURIComponent(url.pathname)).replace(/^\/+/, "");
  const type = content_types[path.extname(name)];
  if (!type || name.includes("..") || name.includes("/")) {
    return route.fulfill({ status: 404, body: "not found" });
  }
  try {
    const body = await readFile(path.join(page_dir, name));
    return route.fulfill({ status: 200, contentType: type, body });
  } catch {
    return route.fulfill({ status: 404, body: "not found" });
  }
}

// Runs in the page before any of its scripts: the stand-in for the bridge
// object that the shell injects.
function install_mock_bridge({ name, auto }) {
  const calls = [];
  const settle_call = (call, outcome) => {
    if (call.settled) throw new Error(`call ${call.index} settled twice`);
    call.settled = true;
    if ("reject" in outcome) call.reject(outcome.reject);
    else call.resolve(outcome.fulfil);
  };
  window.__mock = {
    auto,
    calls,
    settle(index, outcome) {
      settle_call(calls[index], outcome);
    },
    pending(cmd) {
      return calls.filter((c) => c.cmd === cmd && !c.settled).map((c) => c.index);
    },
  };
  window[name] = {
    invoke(cmd, args) {
      return new Promise((resolve, reject) => {
        const call = { index: calls.length, cmd, args, resolve, reject, settled: false };
        calls.push(call);
        const outcome = window.__mock.auto[cmd];
        if (outcome) settle_call(call, outcome);
      });
    },
  };
}

// Opens the page in a fresh 800 x 600 context (the main window's size).
// Options: bridge (default true), auto (default: titles answered with
// "Editor"), clock (install Playwright's fake timers before load), prepare
// (an async function of the context and page, run last before the load: more
// routes, which take precedence over the serving of src/, or init scripts),
// wait_until (the load state goto waits for, default "load").
export async function open_page(browser, options = {}) {
  const { bridge = true, clock = true, prepare, wait_until = "load" } = options;
  const auto = options.auto ?? { get_active_window: { fulfil: "Editor" } };
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const outside_requests = [];
  await context.route("**/*", (route) => serve(route, outside_requests));
  const page = await context.newPage();
  const console_errors = [];
  const page_errors = [];
  page.on("console", (msg) => {
    if (msg.type() === "error") console_errors.push(msg.text());
  });
  page.on("pageerror", (error) => page_errors.push(error.message));
  if (clock) {
    // Paused: time moves only when a test runs the clock, so timer tests do
    // not depend on how fast this machine is.
    await page.clock.install({ time: new Date("2026-01-01T00:00:00Z") });
    await page.clock.pauseAt(new Date("2026-01-01T00:00:01Z"));
  }
  if (bridge) await page.addInitScript(install_mock_bridge, { name: "__QUILTMARK__", auto });
  if (prepare) await prepare(context, page);
  await page.goto(page_url, { waitUntil: wait_until });
  return { context, page, console_errors, page_errors, outside_requests };
}

// The recorded calls, without their settle functions.
export async function calls(page, cmd) {
  return page.evaluate(
    (cmd) =>
      window.__mock.calls
        .filter((c) => cmd === undefined || c.cmd === cmd)
        .map(({ cmd, args, settled }) => ({ cmd, args, settled })),
    cmd,
  );
}

export async function settle(page, index, outcome) {
  await page.evaluate(([index, outcome]) => window.__mock.settle(index, outcome), [index, outcome]);
}

export async function set_auto(page, cmd, outcome) {
  await page.evaluate(([cmd, outcome]) => (window.__mock.auto[cmd] = outcome), [cmd, outcome]);
}

export async function pending(page, cmd) {
  return page.evaluate((cmd) => window.__mock.pending(cmd), cmd);
}

// Lets promise reactions that follow a settlement run.
export async function flush(page) {
  await page.evaluate(() => new Promise((resolve) => queueMicrotask(resolve)));
}

export async function text_of(page, selector) {
  return page.locator(selector).evaluate((el) => el.textContent);
}

export async function class_list(page, selector) {
  return page.locator(selector).evaluate((el) => [...el.classList]);
}

export async function screenshot(page, name) {
  await mkdir(artifacts_dir, { recursive: true });
  const file = path.join(artifacts_dir, name);
  const png = await page.screenshot({ path: file });
  return { file, png };
}
