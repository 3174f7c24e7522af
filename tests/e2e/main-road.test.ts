import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { PDFDocument, rgb } from "pdf-lib";
import type { BrowserContext, Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "../contract/harness";
import { launchChromium } from "../support/chromium";

// The product end to end in real Chromium against the real server, whose web origin serves
// a build made with that server's settings: sign up, create a project, upload a drawing,
// open it, draw, save, reload and find the markup; a second user sees nothing of it.

const repo = resolve(import.meta.dirname, "../..");
const dist = resolve(repo, process.env.NORVANE_ROUTER_WEB_DIST ?? "build/web-router");
const password = "long enough 1";
const UUID = "[0-9a-f-]{36}";

let server: TestServer;
const contexts: BrowserContext[] = [];
const profiles: string[] = [];

beforeAll(async () => {
  server = await startServer({ env: { NORVANE_WEB_DIST: dist } });
  const settingsFile = join(server.dataDir, "router-client-settings.json");
  writeFileSync(
    settingsFile,
    JSON.stringify({ backendUrl: server.apiUrl, publishableKey: server.publishableKey, webOrigin: server.webOrigin, homepageOrigin: server.webOrigin }),
  );
  const previous = process.env.NORVANE_CLIENT_SETTINGS;
  process.env.NORVANE_CLIENT_SETTINGS = settingsFile;
  try {
    await build({ configFile: resolve(repo, "vite.config.ts"), logLevel: "error", build: { outDir: dist, emptyOutDir: true } });
  } finally {
    if (previous === undefined) delete process.env.NORVANE_CLIENT_SETTINGS;
    else process.env.NORVANE_CLIENT_SETTINGS = previous;
  }
});

afterAll(async () => {
  for (const context of contexts) await context.close().catch(() => undefined);
  for (const dir of profiles) rmSync(dir, { recursive: true, force: true });
  await server?.stop();
});

/** A fresh browser profile in English, opened on a path with the sign-in screen in a mode. */
async function visitor(path: string, authMode: "login" | "signup"): Promise<Page> {
  const dir = mkdtempSync(join(tmpdir(), "nv-road-"));
  profiles.push(dir);
  const context = await launchChromium(dir);
  contexts.push(context);
  const page = context.pages()[0] ?? (await context.newPage());
  page.on("pageerror", (error) => console.error("page error:", error));
  await page.goto(server.webOrigin + "/editor");
  await page.evaluate((mode) => {
    localStorage.setItem("norvane.prefs.v1", JSON.stringify({ lang: "en" }));
    localStorage.setItem("norvane.shellnav.v1", JSON.stringify({ authMode: mode, route: "auth" }));
  }, authMode);
  await page.goto(server.webOrigin + path);
  return page;
}

async function signUp(page: Page, email: string) {
  await page.getByRole("textbox", { name: "Email" }).fill(email);
  await page.getByLabel("Password", { exact: true }).fill(password);
  await page.getByLabel("Confirm password").fill(password);
  await page.getByLabel("Agree to all").check();
  await page.getByRole("button", { name: "Sign up", exact: true }).click();
}

async function logIn(page: Page, email: string) {
  await page.getByRole("textbox", { name: "Email" }).fill(email);
  await page.getByLabel("Password", { exact: true }).fill(password);
  await page.getByRole("button", { name: "Log in", exact: true }).click();
}

async function samplePdf(): Promise<Buffer> {
  const pdf = await PDFDocument.create();
  const sheet = pdf.addPage([842, 595]);
  sheet.drawRectangle({ x: 80, y: 80, width: 300, height: 200, borderColor: rgb(0, 0, 0), borderWidth: 2 });
  return Buffer.from(await pdf.save());
}

describe("the main road in Chromium", () => {
  const stamp = Date.now();
  const emailA = `road-a-${stamp}@example.com`;
  const emailB = `road-b-${stamp}@example.com`;
  let projectPath = "";
  let sheetPath = "";
  let storagePath = "";

  it("signs up, creates a project, uploads a PDF, opens it, and finds a saved rectangle after a reload", async () => {
    const page = await visitor("/", "signup");
    await signUp(page, emailA);
    await page.getByRole("button", { name: "New project" }).first().click();
    await page.getByLabel("Project name").fill("Main road tower");
    await page.getByRole("button", { name: "Create", exact: true }).click();
    await page.waitForURL(new RegExp(`/projects/${UUID}/sheets$`));
    projectPath = new URL(page.url()).pathname.replace(/\/sheets$/, "");

    await page.getByRole("button", { name: "Upload drawings" }).click();
    const uploaded = await samplePdf();
    await page.getByTestId("upload-input").setInputFiles({ name: "A-101.pdf", mimeType: "application/pdf", buffer: uploaded });
    await expect.poll(() => page.getByText("A-101.pdf").count()).toBeGreaterThan(0);
    await page.getByRole("button", { name: "Upload", exact: true }).click();
    await page.getByRole("status").filter({ hasText: /Uploading \d+%/ }).waitFor();
    const card = page.locator("article.pj-sheet-card");
    await card.or(page.locator(".rt-status__error")).first().waitFor({ timeout: 60_000 });
    expect(await page.locator(".rt-status__error").allTextContents()).toEqual([]);
    expect(await card.locator(".pj-sheet-card__name").textContent()).toBe("A-101");
    await card.locator("img.sh-thumb__img").waitFor({ state: "attached", timeout: 30_000 });

    const download = page.waitForResponse((r) => r.url().includes("/storage/v1/object/") && r.request().method() === "GET" && r.url().includes("__v1.pdf"));
    await card.locator(".pj-sheet-card__thumb").click();
    const answer = await download;
    expect(answer.status()).toBe(200);
    expect(answer.headers()["content-type"]).toBe("application/pdf");
    expect(Number(answer.headers()["content-length"])).toBe(uploaded.length);
    await page.waitForURL(new RegExp(`${projectPath}/sheets/${UUID}$`));
    sheetPath = new URL(page.url()).pathname;
    storagePath = decodeURIComponent(new URL(answer.url()).pathname.replace(/^.*\/drawings\//, ""));
    expect(storagePath).toMatch(new RegExp(`^${UUID}/${UUID}__v1\\.pdf$`));

    // Draw a rectangle, save, reload and find it, on the page and through the client.
    const canvas = page.locator("canvas[data-editor-canvas]");
    await page.getByText("0 markups").first().waitFor();
    await page.keyboard.press("r");
    const box = (await canvas.boundingBox())!;
    await page.mouse.move(box.x + box.width * 0.3, box.y + box.height * 0.3);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.55, box.y + box.height * 0.5, { steps: 10 });
    await page.mouse.up();
    await page.getByText("1 markup").first().waitFor();
    await page.keyboard.press("Control+s");
    const owner = server.client();
    await owner.auth.signInWithPassword({ email: emailA, password });
    const sheetId = sheetPath.split("/").pop()!;
    const rows = async () => (await owner.from("markups").select("kind, author").eq("sheet_id", sheetId).is("deleted_at", null)).data ?? [];
    await expect.poll(async () => (await rows()).length, { timeout: 30_000 }).toBe(1);
    expect((await rows())[0]).toMatchObject({ kind: "rect" });
    await page.reload();
    await page.locator("canvas[data-editor-canvas]").waitFor();
    await page.getByText("1 markup").first().waitFor();

    // The editor leads back to the project.
    await page.locator("button.sh-crumb", { hasText: "Projects" }).click();
    await page.waitForURL((url) => url.pathname === `${projectPath}/sheets`);
    await card.waitFor();
  });

  it("shows B the missing page for A's project, reads B nothing and refuses B the file", async () => {
    const page = await visitor("/", "signup");
    await signUp(page, emailB);
    await page.getByRole("heading", { name: "Projects", exact: true }).waitFor();
    await page.goto(server.webOrigin + projectPath);
    await page.getByText("Project not found").waitFor();

    const client = server.client();
    await client.auth.signInWithPassword({ email: emailB, password });
    const projectId = projectPath.split("/")[2]!;
    expect((await client.from("projects").select("id").eq("id", projectId)).data).toEqual([]);
    expect((await client.from("sheets").select("id").eq("project_id", projectId)).data).toEqual([]);
    const refused = await client.storage.from("drawings").download(storagePath);
    expect(refused.data).toBeNull();
    expect(refused.error).not.toBeNull();
  });

  it("takes a signed-out deep link to the sheet after sign-in", async () => {
    const page = await visitor(sheetPath, "login");
    await page.getByRole("textbox", { name: "Email" }).waitFor();
    await logIn(page, emailA);
    await page.waitForURL((url) => url.pathname === sheetPath, { timeout: 30_000 });
  });
});
