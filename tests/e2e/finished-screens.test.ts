// The dialogs and screens built last, in Chromium in both languages: each dialog's content sits
// on its own opaque surface, no control keeps the browser's own look, pressed and selected
// states read at 4.5 : 1, no internal code reaches the page, and English shows no Korean
// outside what the users typed.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startAppRoad, type AppRoad } from "../support/app-road";
import { FINISHED_SCREENS, SEEDED_WORDS, ownerPage, seedSite, type Site } from "../support/finished-screens";
import { dictionaryFor } from "../../web/text/dictionary";
import { translatorFor } from "../../web/text/translator";

let road: AppRoad;
let site: Site;

beforeAll(async () => {
  road = await startAppRoad(mkdtempSync(join(tmpdir(), "nv-finished-screens-")));
  site = await seedSite(road);
}, 300_000);

afterAll(async () => {
  await road?.stop();
});

const INTERNAL = [/\bSTALE_[A-Z_]+/, /\brfqNotDraft\b/, /api error:/, /\bundefined\b/, /\[object Object\]/, /\b(?:apiErr|apitoken|tpl|pj|profile|agents)_[a-z_]+\b/, /\bcreated draft\b/, /\bstatus draft\b/];

interface Findings {
  seeThrough: string[];
  bareControls: string[];
  lowContrast: string[];
}

/** Everything the checks need, measured inside the page. */
async function inspect(held: Locator): Promise<Findings> {
  return held.evaluate((root) => {
    const visible = (el: Element) => {
      const box = el.getBoundingClientRect();
      const style = getComputedStyle(el);
      return box.width > 2 && box.height > 2 && style.visibility !== "hidden" && style.display !== "none" && Number(style.opacity) > 0;
    };
    const describe = (el: Element) => `${el.tagName.toLowerCase()}${el.getAttribute("aria-label") ? `[${el.getAttribute("aria-label")}]` : ""} "${(el.textContent ?? "").trim().slice(0, 30)}"`;
    // Canvas parses any colour the page can write (oklab and color-mix results included).
    const ctx = new OffscreenCanvas(1, 1).getContext("2d")!;
    const rgba = (colour: string): [number, number, number, number] => {
      ctx.clearRect(0, 0, 1, 1);
      ctx.fillStyle = "#000";
      ctx.fillStyle = colour;
      ctx.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = ctx.getImageData(0, 0, 1, 1).data;
      return [r!, g!, b!, a! / 255];
    };
    const luminance = ([r, g, b]: number[]) => {
      const lin = (c: number) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      return 0.2126 * lin(r!) + 0.7152 * lin(g!) + 0.0722 * lin(b!);
    };
    const backdrop = (el: Element | null): number[] => {
      const layers: [number, number, number, number][] = [];
      for (let at = el; at; at = at.parentElement) {
        const c = rgba(getComputedStyle(at).backgroundColor);
        if (c[3] > 0) layers.push(c);
        if (c[3] >= 1) break;
      }
      let out = [255, 255, 255];
      for (const [r, g, b, a] of layers.reverse()) out = [r * a + out[0]! * (1 - a), g * a + out[1]! * (1 - a), b * a + out[2]! * (1 - a)];
      return out;
    };

    const seeThrough: string[] = [];
    for (const dialog of root.matches('[role="dialog"]') ? [root] : []) {
      const label = [...dialog.querySelectorAll("label, h2, h3, legend, th")].find(visible);
      if (!label) continue;
      const box = label.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + Math.min(4, box.width / 2), box.top + box.height / 2);
      if (!hit || !dialog.contains(hit)) seeThrough.push(describe(label));
      if (rgba(getComputedStyle(dialog).backgroundColor)[3] < 1) seeThrough.push("the dialog box has no opaque background");
    }

    const bareControls: string[] = [];
    for (const el of root.querySelectorAll("input, select, textarea, button")) {
      const style = getComputedStyle(el);
      const type = el instanceof HTMLInputElement ? el.type : "";
      if ((type === "file" || type === "color") && visible(el)) bareControls.push(describe(el));
      else if (!visible(el)) continue;
      else if (el instanceof HTMLSelectElement && style.appearance !== "none") bareControls.push(describe(el));
      else if (["inset", "outset"].includes(style.borderTopStyle)) bareControls.push(describe(el));
      else if (type === "checkbox" || type === "radio" ? style.accentColor === "auto" : false) bareControls.push(describe(el));
    }

    const lowContrast: string[] = [];
    for (const el of root.querySelectorAll('[aria-pressed="true"], [aria-current]:not([aria-current="false"]), [aria-selected="true"]')) {
      if (!visible(el) || !(el.textContent ?? "").trim()) continue;
      const fg = rgba(getComputedStyle(el).color);
      const bg = backdrop(el);
      const [hi, lo] = [luminance(fg), luminance(bg)].sort((a, b) => b - a);
      const ratio = (hi! + 0.05) / (lo! + 0.05);
      if (ratio < 4.5) lowContrast.push(`${describe(el)} ${ratio.toFixed(2)}`);
    }
    return { seeThrough, bareControls, lowContrast };
  });
}

async function settle(page: Page) {
  await page.evaluate(() => document.fonts.ready.then(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))));
}

describe.each(["ko", "en"] as const)("finished screens in %s", (lang) => {
  const texts = { d: dictionaryFor(lang), t: translatorFor(lang) };
  let page: Page;
  beforeAll(async () => {
    page = await ownerPage(road, site, lang);
    await page.setViewportSize({ width: 1600, height: 1000 });
  }, 120_000);
  afterAll(async () => {
    await road?.closeVisitors();
  });

  it.each(FINISHED_SCREENS.map((screen) => [screen.name, screen] as const))("%s", async (_name, screen) => {
    const held = await screen.open(page, site, texts, road.server.webOrigin);
    await held.waitFor({ timeout: 60_000 });
    await settle(page);
    const found = await inspect(held);
    expect(found.seeThrough).toEqual([]);
    expect(found.bareControls).toEqual([]);
    expect(found.lowContrast).toEqual([]);
    const pageText = await page.locator("body").innerText();
    for (const word of INTERNAL) expect(pageText).not.toMatch(word);
    if (lang === "en") {
      const typed = SEEDED_WORDS.reduce((text, word) => text.split(word).join(""), pageText);
      expect(typed.match(/[\u3131-\u318e\uac00-\ud7a3]+[^\n]*/g) ?? []).toEqual([]);
    }
    if (screen.name === "daily-log-submitted") {
      for (const name of [texts.d.dailyLog.addRow, texts.d.dailyLog.delete]) expect(await held.getByRole("button", { name, exact: true }).count()).toBe(0);
    }
  }, 180_000);
});
