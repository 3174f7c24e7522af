import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildApplication, copyWithSettings, filesUnder, STAND_INS } from "../support/app-build";
import type { TestServer } from "../contract/harness";
import { clientSettingsOf, repo, startAppRoad, type AppRoad } from "../support/app-road";

// The router tests share one application build made with stand-in settings; what each
// server serves must read as a build made with that server's own settings.

const dist = resolve(repo, process.env.NORVANE_SHARED_BUILD_WEB_DIST ?? "build/web-shared-build");
let road: AppRoad;

beforeAll(async () => {
  road = await startAppRoad(dist);
});

afterAll(async () => {
  await road?.stop();
});

const WORKER_LIST = /\[(\{"revision":(?:null|"[0-9a-f]{32}"),"url":"[^"]*"\},?)+\]/g;
function workerListSorted(text: string): string {
  return text.replace(WORKER_LIST, (list) =>
    JSON.stringify((JSON.parse(list) as { url: string }[]).map(({ url }) => url).sort()),
  );
}

describe("a server's copy of the shared build", () => {
  it("serves the entry document, crawler files and scripts with the server's own settings", async () => {
    const { webOrigin, apiUrl, publishableKey } = road.server;
    const served = async (path: string) => {
      const response = await fetch(webOrigin + path);
      expect(response.status, path).toBe(200);
      return response.text();
    };
    const html = await served("/projects");
    expect(html).toContain(`<link rel="canonical" href="${webOrigin}/" />`);
    const structured = JSON.parse(/<script type="application\/ld\+json">([\s\S]*?)<\/script>/.exec(html)![1]!);
    expect(structured["@graph"][0].logo).toBe(`${webOrigin}/apple-touch-icon.png`);
    expect(await served("/robots.txt")).toContain(`Sitemap: ${webOrigin}/sitemap.xml`);
    expect(await served("/sitemap.xml")).toContain(`<loc>${webOrigin}/sample.pdf</loc>`);

    const scripts = await Promise.all([...html.matchAll(/"(\/assets\/[^"]+\.js)"/g)].map((match) => served(match[1]!)));
    const scriptText = scripts.join("\n");
    for (const value of [apiUrl, publishableKey, webOrigin]) expect(scriptText).toContain(value);

    const standIns = Object.values(STAND_INS);
    for (const file of filesUnder(dist)) {
      const bytes = readFileSync(file);
      for (const standIn of standIns) expect(bytes.includes(standIn), `${file} still holds ${standIn}`).toBe(false);
    }
  });

  it("equals, file for file, a build made with the server's own settings", async () => {
    const root = mkdtempSync(join(tmpdir(), "nv-shared-vs-own-"));
    try {
      const [standIn, own, copy] = ["stand-in", "own", "copy"].map((name) => join(root, name)) as [string, string, string];
      const settings = clientSettingsOf(road.server);
      // Back to back, so that both builds read the same sources of a working tree.
      await buildApplication(standIn, { ...STAND_INS });
      await buildApplication(own, settings);
      copyWithSettings(standIn, copy, settings);
      // Hashed file names follow the contents, so the two builds name their files apart; so do
      // the digests the offline worker keeps of the files it lists, and the order of that list.
      const HASHED = /-[\w-]{8}(?=\.\w+)/g;
      // Chunks of like-named modules (each folder's namespaces.ts) share a name once unhashed, so
      // each name holds the sorted texts of all its files.
      const unhashed = (dir: string) => {
        const byName = new Map<string, string[]>();
        for (const file of filesUnder(dir)) {
          const name = relative(dir, file).replace(HASHED, "");
          byName.set(name, [...(byName.get(name) ?? []), workerListSorted(readFileSync(file).toString("latin1").replace(HASHED, ""))]);
        }
        return new Map([...byName].map(([name, texts]) => [name, texts.sort().join("\0")]));
      };
      const expected = unhashed(own);
      const actual = unhashed(copy);
      expect([...actual.keys()].sort()).toEqual([...expected.keys()].sort());
      for (const [name, text] of expected) expect(actual.get(name) === text, `${name} differs from the build made with the server's settings`).toBe(true);
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  }, 240_000);

  it.each([
    ["a stand-in in a file whose offsets it would break", "sample.pdf", `%PDF-1.7 /URI (${STAND_INS.webOrigin}/)`, /cannot be rewritten/],
    ["a stand-in written in another form", "assets/main.js", `const u = "${STAND_INS.webOrigin!.replaceAll("/", "\\/")}";`, /a form the copy does not know/],
  ])("refuses %s", (_, name, content, refusal) => {
    const root = mkdtempSync(join(tmpdir(), "nv-shared-build-"));
    try {
      const from = join(root, "from");
      mkdirSync(join(from, "assets"), { recursive: true });
      writeFileSync(join(from, name), content);
      expect(() => copyWithSettings(from, join(root, "to"), clientSettingsOf(road.server))).toThrow(refusal);
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
});

it("stops the server a road started when a build for it fails", async () => {
  const failedDist = mkdtempSync(join(tmpdir(), "nv-failed-road-"));
  let started: TestServer | undefined;
  try {
    const failing = startAppRoad(failedDist, (server) => {
      started = server;
      return [{ configFile: false, logLevel: "silent", root: join(failedDist, "no-such-page") }];
    });
    await expect(failing).rejects.toThrow();
    expect(() => process.kill(started!.pid, 0)).toThrow(/ESRCH/);
    expect(existsSync(started!.dataDir)).toBe(false);
  } finally {
    rmSync(failedDist, { recursive: true, force: true });
  }
});
