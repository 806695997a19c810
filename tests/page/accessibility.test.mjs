// An accessibility audit of both views with axe-core, run in the page as
// loaded, and the names the settings controls get from their rows. Critical
// and serious findings fail the test, except colour contrast: the design fixes
// the colours. Every finding, failing or not, is printed and saved to
// artifacts/page/accessibility.json, so what remains stays visible.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile, mkdir, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { launch, open_page, artifacts_dir } from "./harness.mjs";

const axe_source = await readFile(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const failing_impacts = new Set(["critical", "serious"]);
const accepted_rules = new Set(["color-contrast"]);

let browser;
const findings = {};
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await mkdir(artifacts_dir, { recursive: true });
  await writeFile(path.join(artifacts_dir, "accessibility.json"), JSON.stringify(findings, null, 2));
});

// axe waits on real timers, so the page runs on the real clock here.
async function open_view(view) {
  const opened = await open_page(browser, { clock: false });
  if (view === "settings") await opened.page.click("#settingsBtn");
  return opened;
}

// Violations and the checks axe could not decide, each with its impact and
// the elements it concerns.
async function audit(page) {
  await page.addScriptTag({ content: axe_source });
  const result = await page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ["violations", "incomplete"] });
    const brief = (list) =>
      list.map((rule) => ({ id: rule.id, impact: rule.impact, targets: rule.nodes.map((n) => n.target.join(" ")) }));
    return { violations: brief(r.violations), incomplete: brief(r.incomplete) };
  });
  return result;
}

for (const view of ["main", "settings"]) {
  test(`axe finds nothing critical or serious in the ${view} view (colour contrast aside)`, async (t) => {
    const { context, page } = await open_view(view);
    try {
      const result = await audit(page);
      findings[view] = result;
      for (const [kind, list] of Object.entries(result)) {
        for (const { id, impact, targets } of list) {
          t.diagnostic(`${view} ${kind}: ${id} (${impact}) on ${targets.length}: ${targets.join(", ")}`);
        }
      }
      const failing = result.violations.filter(
        (v) => failing_impacts.has(v.impact) && !accepted_rules.has(v.id),
      );
      assert.deepEqual(failing, []);
    } finally {
      await context.close();
    }
  });
}

test("each settings control is named by its row's title", async () => {
  const { context, page } = await open_view("settings");
  try {
    const controls = [
      ["checkbox", "Launch at startup", "startupToggle"],
      ["checkbox", "Show in system tray", "trayToggle"],
      ["spinbutton", "Snap gap", "snapGap"],
    ];
    for (const [role, name, id] of controls) {
      const found = page.getByRole(role, { name, exact: true });
      assert.equal(await found.count(), 1, name);
      assert.equal(await found.getAttribute("id"), id, name);
    }
  } finally {
    await context.close();
  }
});
