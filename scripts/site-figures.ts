// Renders the site's screenshots ("/shots/*.webp") and the help page's figures
// ("/help-figs/*.png") from the real screens: a server on loopback with a fresh database, the
// application built for it, and Chromium driving a small Korean site through the interface.
// Run by scripts/render-site-figures; the files it writes are committed.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { Locator, Page } from "playwright-core";
import { createProject, repo, signUp, startAppRoad, uploadDrawing, type AppRoad } from "../tests/support/app-road";
import "../web/app/namespaces";
import { dictionaryFor } from "../web/text/dictionary";
import dashboardTexts from "../web/text/flat/core/d.json";

const OUT = resolve(repo, "resources/public");
const VIEWPORT = { width: 1280, height: 800 };
const SHOTS = ["ai", "chat", "collab", "dashboard", "editor", "rfi", "share"] as const;
const FIGURES = ["collab", "dashboard", "editor", "external", "revision-compare", "rfi", "share", "submittal"] as const;
type Screen = (typeof SHOTS)[number] | (typeof FIGURES)[number];

const EN = dictionaryFor("en") as unknown as Record<string, unknown>;
const KO = dictionaryFor("ko") as unknown as Record<string, unknown>;

/** The Korean text at the place where the English dictionary holds `english`. */
function korean(english: string): string {
  const walk = (en: unknown, ko: unknown): string | undefined => {
    if (en === english && typeof ko === "string") return ko;
    if (!en || typeof en !== "object" || !ko || typeof ko !== "object") return undefined;
    for (const key of Object.keys(en)) {
      const found = walk((en as Record<string, unknown>)[key], (ko as Record<string, unknown>)[key]);
      if (found) return found;
    }
    return undefined;
  };
  const found = walk(EN, KO);
  if (!found) throw new Error(`no Korean text stands where the English dictionary has "${english}"`);
  return found;
}

/** A drawing's second revision: the sample with one room moved, so the comparison shows a change. */
async function revised(sample: Buffer): Promise<Buffer> {
  const { PDFDocument, rgb } = await import("pdf-lib");
  const pdf = await PDFDocument.load(sample);
  const page = pdf.getPage(0);
  const { width, height } = page.getSize();
  page.drawRectangle({ x: width * 0.55, y: height * 0.25, width: width * 0.12, height: height * 0.14, borderColor: rgb(0.8, 0.1, 0.1), borderWidth: 3 });
  return Buffer.from(await pdf.save());
}

/** A stored markup's payload: a shape on four corners in page points. */
function box(x: number, y: number, w: number, h: number): string {
  const points = [[x, y], [x + w, y], [x + w, y + h], [x, y + h]].map(([px, py]) => ({ x: px, y: py }));
  return JSON.stringify({ geometry: { type: "rect", points } });
}

async function inKorean(page: Page, path: string): Promise<void> {
  await page.evaluate(() => localStorage.setItem("norvane.prefs.v1", JSON.stringify({ lang: "ko" })));
  await page.goto(page.url().replace(/^(https?:\/\/[^/]+).*$/, "$1") + path);
}

const shot = {
  saved: new Map<Screen, Buffer>(),
  async take(page: Page, screen: Screen, ready: Locator): Promise<void> {
    await ready.waitFor({ timeout: 60_000 });
    // Fonts and the page image settle after the element shows.
    await page.evaluate(() => document.fonts.ready.then(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))));
    this.saved.set(screen, await page.screenshot({ type: "png" }));
    console.log(`rendered ${screen}`);
  },
};

async function webp(page: Page, png: Buffer): Promise<Buffer> {
  const base64 = await page.evaluate(async (data) => {
    // Decoded here: the page's policy lets no data: address be fetched.
    const png = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([png], { type: "image/png" }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    canvas.getContext("2d")!.drawImage(bitmap, 0, 0);
    const blob = await canvas.convertToBlob({ type: "image/webp", quality: 0.82 });
    if (blob.type !== "image/webp") throw new Error(`this browser wrote ${blob.type}, not WebP`);
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = "";
    for (const byte of bytes) text += String.fromCharCode(byte);
    return btoa(text);
  }, png.toString("base64"));
  return Buffer.from(base64, "base64");
}

async function seedAndShoot(road: AppRoad): Promise<Page> {
  const origin = road.server.webOrigin;
  const page = await road.visitor("/", "signup");
  await page.setViewportSize(VIEWPORT);
  const owner = `site-${Date.now()}@example.com`;
  await signUp(page, owner);
  const projectPath = await createProject(page, "판교 업무시설 신축공사");
  const projectId = projectPath.split("/").pop()!;
  const sample = Buffer.from(await (await fetch(`${origin}/sample.pdf`)).arrayBuffer());
  await uploadDrawing(page, "A-101 1층 평면도.pdf", sample);

  await page.goto(origin + projectPath + "/rfi");
  await page.getByRole("button", { name: "New RFI" }).click();
  await page.getByLabel("Subject").fill("기초 철근 간격 확인");
  await page.getByLabel("Question").fill("S-201 기초 하부근 D13 @200이 맞는지 확인 부탁드립니다.");
  await page.getByRole("button", { name: "Create", exact: true }).click();
  const drawer = page.getByRole("dialog", { name: "RFI #1" });
  await drawer.getByRole("button", { name: "Create link" }).click();
  const guestLink = await drawer.getByRole("textbox", { name: "Guest links" }).inputValue();

  await page.goto(origin + projectPath + "/submittal");
  await page.getByRole("button", { name: "New submittal" }).click();
  const form = page.getByRole("dialog", { name: "New submittal" });
  await form.getByLabel("Title", { exact: true }).fill("철골 제작도");
  await form.getByLabel("Type").selectOption("shopDrawing");
  await form.getByLabel("Spec section").fill("KCS 14 31 10");
  await form.getByRole("button", { name: "Create", exact: true }).click();
  await page.getByRole("dialog", { name: "#1" }).waitFor();

  // The second revision of the same drawing, matched to the first by its name.
  await page.goto(origin + projectPath + "/sheets");
  await page.getByRole("button", { name: "Upload drawings" }).click();
  await page.getByTestId("upload-input").setInputFiles({ name: "A-101 1층 평면도.pdf", mimeType: "application/pdf", buffer: await revised(sample) });
  await page.getByRole("radio", { name: "New version of an existing drawing" }).click();
  await page.getByRole("button", { name: "Upload", exact: true }).click();
  await page.getByRole("dialog").waitFor({ state: "detached" });
  const current = async () => (await road.server.sql(`select id from public.sheets where project_id = '${projectId}' and version_no = 2`)).trim();
  for (let tries = 0; !(await current()) && tries < 600; tries++) await new Promise((done) => setTimeout(done, 100));
  const sheetId = await current();
  const sheetPath = `${projectPath}/sheets/${sheetId}`;
  const markups: [string, string, string][] = [
    ["m1", "rect", box(170, 150, 250, 150)],
    ["m2", "cloud", box(560, 380, 220, 150)],
  ];
  for (const [ann, kind, payload] of markups) {
    await road.server.sql(`insert into public.markups (sheet_id, project_id, ann_id, kind, payload, visibility, author)
      select id, project_id, '${ann}', '${kind}', '${payload}', 'published', (select u.id from auth.users u where u.email = '${owner}')
      from public.sheets where id = '${sheetId}'`);
  }

  // The start page reopens the last project; its back link leads to the dashboard.
  await inKorean(page, "/");
  const projects = dashboardTexts.ko.d_projects;
  await page.getByRole("button", { name: projects, exact: true }).first().click();
  await shot.take(page, "dashboard", page.getByRole("heading", { name: projects, exact: true }));
  await inKorean(page, projectPath + "/rfi");
  await shot.take(page, "rfi", page.getByRole("row", { name: /기초 철근 간격 확인/ }));
  await inKorean(page, projectPath + "/submittal");
  await shot.take(page, "submittal", page.getByRole("row", { name: /철골 제작도/ }));

  await inKorean(page, projectPath + "/sheets");
  await page.getByRole("button", { name: korean("Share link") }).first().click();
  await shot.take(page, "share", page.getByRole("dialog", { name: korean("Share this drawing") }));

  const canvas = page.locator("canvas[data-editor-canvas]");
  const openSheet = async () => {
    await inKorean(page, sheetPath);
    await canvas.waitFor({ timeout: 60_000 });
    await page.waitForFunction(() => !document.body.innerText.includes("도면 여는 중"), undefined, { timeout: 60_000 });
  };
  await openSheet();
  await shot.take(page, "editor", canvas);

  const toolbarButton = (english: string) => page.getByRole("button", { name: new RegExp(`^${korean(english)}`) }).first();
  await toolbarButton("Live session").click();
  await shot.take(page, "collab", page.getByRole("dialog", { name: korean("Live session") }));

  await openSheet();
  await toolbarButton("Overlay two drawing pages to see what changed").click();
  await shot.take(page, "revision-compare", page.getByRole("dialog", { name: korean("Version compare") }));

  await openSheet();
  await toolbarButton("AI assistant").click();
  await shot.take(page, "ai", page.getByRole("dialog", { name: korean("AI assistant") }));

  await openSheet();
  await page.getByRole("button", { name: korean("Project chat") }).click();
  await shot.take(page, "chat", page.getByRole("dialog", { name: korean("Project chat") }));

  const guest = await road.visitor(new URL(guestLink).pathname, "login");
  await guest.setViewportSize(VIEWPORT);
  await inKorean(guest, new URL(guestLink).pathname);
  await shot.take(guest, "external", guest.getByRole("heading", { name: /기초 철근 간격 확인/ }));
  return page;
}

async function main(): Promise<void> {
  const dist = mkdtempSync(join(tmpdir(), "nv-site-figures-"));
  const road = await startAppRoad(dist);
  try {
    const page = await seedAndShoot(road);
    mkdirSync(join(OUT, "shots"), { recursive: true });
    mkdirSync(join(OUT, "help-figs"), { recursive: true });
    for (const name of FIGURES) writeFileSync(join(OUT, "help-figs", `${name}.png`), shot.saved.get(name)!);
    for (const name of SHOTS) writeFileSync(join(OUT, "shots", `${name}.webp`), await webp(page, shot.saved.get(name)!));
  } finally {
    await road.stop();
    rmSync(dist, { recursive: true, force: true });
  }
}

await main();
