// Takes the screenshots of scripts/render-screen-checks: every finished screen, each width,
// both languages. A name given on the command line keeps only the screens it names.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { repo, startAppRoad } from "../tests/support/app-road";
import { FINISHED_SCREENS, ownerPage, seedSite } from "../tests/support/finished-screens";
import { dictionaryFor } from "../web/text/dictionary";
import { translatorFor } from "../web/text/translator";

const OUT = resolve(repo, "build/screen-checks");
const WIDTHS = [
  { name: "desktop", width: 1600, height: 1000 },
  { name: "tablet", width: 768, height: 1024 },
  { name: "phone", width: 390, height: 844 },
] as const;

async function main(): Promise<void> {
  const only = process.argv.slice(2);
  const screens = FINISHED_SCREENS.filter((s) => only.length === 0 || only.some((name) => s.name.includes(name)));
  const dist = mkdtempSync(join(tmpdir(), "nv-screen-checks-"));
  const road = await startAppRoad(dist);
  mkdirSync(OUT, { recursive: true });
  try {
    const site = await seedSite(road);
    for (const lang of ["ko", "en"] as const) {
      const page = await ownerPage(road, site, lang);
      const texts = { d: dictionaryFor(lang), t: translatorFor(lang) };
      for (const screen of screens) {
        for (const size of WIDTHS) {
          await page.setViewportSize({ width: size.width, height: size.height });
          try {
            const held = await screen.open(page, site, texts, road.server.webOrigin);
            await held.waitFor({ timeout: 30_000 });
            await page.evaluate(() => document.fonts.ready.then(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))));
            await page.waitForTimeout(300);
            await page.screenshot({ path: join(OUT, `${screen.name}-${size.name}-${lang}.png`) });
          } catch (failure) {
            console.error(`${screen.name} ${size.name} ${lang}: ${(failure as Error).message.split("\n")[0]}`);
          }
        }
      }
      await road.closeVisitors();
    }
    console.log(`screenshots in ${OUT}`);
  } finally {
    await road.stop();
    rmSync(dist, { recursive: true, force: true });
  }
}

await main();
