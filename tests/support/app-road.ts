import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { PDFDocument, rgb } from "pdf-lib";
import type { BrowserContext, Page } from "playwright-core";
import { build, type InlineConfig } from "vite";
import { startServer, type TestServer } from "../contract/harness";
import { placeApplication } from "./app-build";
import { launchChromium } from "./chromium";

// The application end to end: a real server whose web origin serves a build made with that
// server's settings, fresh Chromium profiles, and the sign-up and project steps of the UI.

export { repo } from "./app-build";
export const PASSWORD = "long enough 1";
export const UUID = "[0-9a-f-]{36}";

/** The web build's settings that point it at `server`. */
export function clientSettingsOf(server: TestServer): Record<string, string> {
  return { backendUrl: server.apiUrl, publishableKey: server.publishableKey, webOrigin: server.webOrigin, homepageOrigin: server.webOrigin };
}

/** Where and when a visitor's browser believes it is; the machine's zone and clock otherwise. */
export interface VisitorPlace {
  timezoneId?: string;
  /** The clock starts here and runs on. */
  time?: Date;
  /** More Chromium switches (a fake camera, say). */
  args?: readonly string[];
  /** The interface language; English otherwise. */
  lang?: "en" | "ko";
}

export interface AppRoad {
  server: TestServer;
  /** A fresh profile in English (or `place.lang`), opened on `path` with the sign-in screen in a mode. */
  visitor(path: string, authMode: "login" | "signup", place?: VisitorPlace): Promise<Page>;
  /** What the web origin's content-security policy refused in any visitor's page so far. */
  policyViolations(): string[];
  /** Closes every visitor's browser; each holds a process and several server connections. */
  closeVisitors(): Promise<void>;
  stop(): Promise<void>;
}

/** Starts a server serving `dist`, puts the application built with that server's settings
 *  into it, and, when given, more builds for that server (test pages in folders of `dist`,
 *  so on the same origin). */
export async function startAppRoad(dist: string, extraBuilds: (server: TestServer) => InlineConfig[] = () => []): Promise<AppRoad> {
  const server = await startServer({ env: { NORVANE_WEB_DIST: dist } });
  try {
    await placeApplication(resolve(dist), clientSettingsOf(server));
    for (const config of extraBuilds(server)) await build(config);
  } catch (error) {
    // The caller gets no road to stop, so a failed build must not leave its server running.
    await server.stop();
    throw error;
  }
  const contexts: BrowserContext[] = [];
  const profiles: string[] = [];
  const violations: string[] = [];
  const closeVisitors = async () => {
    for (const context of contexts.splice(0)) await context.close().catch(() => undefined);
    for (const dir of profiles.splice(0)) rmSync(dir, { recursive: true, force: true });
  };
  return {
    server,
    async visitor(path, authMode, place = {}) {
      const dir = mkdtempSync(join(tmpdir(), "nv-road-"));
      profiles.push(dir);
      const context = await launchChromium(dir, { ...(place.timezoneId ? { timezoneId: place.timezoneId } : {}), ...(place.args ? { args: place.args } : {}) });
      contexts.push(context);
      if (place.time) await context.clock.install({ time: place.time });
      const page = context.pages()[0] ?? (await context.newPage());
      page.on("pageerror", (error) => console.error("page error:", error));
      page.on("console", (message) => {
        if (message.text().includes("Content Security Policy")) violations.push(message.text());
      });
      // A page of the origin that runs no app: an app rendering here could store its own
      // navigation record over the one written below on a loaded machine.
      await page.goto(server.webOrigin + "/robots.txt");
      await page.evaluate(
        ({ mode, lang }) => {
          localStorage.setItem("norvane.prefs.v1", JSON.stringify({ lang }));
          localStorage.setItem("norvane.shellnav.v1", JSON.stringify({ authMode: mode, route: "auth" }));
        },
        { mode: authMode, lang: place.lang ?? "en" },
      );
      await page.goto(server.webOrigin + path);
      return page;
    },
    policyViolations: () => [...violations],
    closeVisitors,
    async stop() {
      await closeVisitors();
      await server.stop();
    },
  };
}

/** Someone signed up through the API, with their own client. */
export async function person(server: TestServer, name: string) {
  const client = server.client();
  const email = `${name}-${crypto.randomUUID().slice(0, 8)}@example.com`;
  const { data, error } = await client.auth.signUp({ email, password: PASSWORD });
  if (error || !data.user) throw new Error(`sign-up of ${name} failed: ${error?.message}`);
  return { id: data.user.id, email, client };
}

export async function signUp(page: Page, email: string) {
  await page.getByRole("textbox", { name: "Email" }).fill(email);
  await page.getByLabel("Password", { exact: true }).fill(PASSWORD);
  await page.getByLabel("Confirm password").fill(PASSWORD);
  await page.getByLabel("Agree to all").check();
  await page.getByRole("button", { name: "Sign up", exact: true }).click();
}

export async function logIn(page: Page, email: string) {
  await page.getByRole("textbox", { name: "Email" }).fill(email);
  await page.getByLabel("Password", { exact: true }).fill(PASSWORD);
  await page.getByRole("button", { name: "Log in", exact: true }).click();
}

export async function samplePdf(): Promise<Buffer> {
  const pdf = await PDFDocument.create();
  const sheet = pdf.addPage([842, 595]);
  sheet.drawRectangle({ x: 80, y: 80, width: 300, height: 200, borderColor: rgb(0, 0, 0), borderWidth: 2 });
  return Buffer.from(await pdf.save());
}

/** Creates a project from the dashboard; answers its path ("/projects/<id>"). */
export async function createProject(page: Page, name: string): Promise<string> {
  await page.getByRole("button", { name: "New project" }).first().click();
  await page.getByLabel("Project name").fill(name);
  await page.getByRole("button", { name: "Create", exact: true }).click();
  await page.waitForURL(new RegExp(`/projects/${UUID}/sheets$`));
  return new URL(page.url()).pathname.replace(/\/sheets$/, "");
}

/** Uploads one PDF on the drawings tab and waits for its card. */
export async function uploadDrawing(page: Page, fileName: string, bytes: Buffer): Promise<void> {
  await page.getByRole("button", { name: "Upload drawings" }).click();
  await page.getByTestId("upload-input").setInputFiles({ name: fileName, mimeType: "application/pdf", buffer: bytes });
  await page.getByText(fileName).first().waitFor();
  await page.getByRole("button", { name: "Upload", exact: true }).click();
  await page.locator("article.pj-sheet-card").or(page.locator(".rt-status__error")).first().waitFor({ timeout: 60_000 });
}

/** Draws a rectangle with the rectangle tool between two fractions of the editor's canvas. */
export async function drawRectangle(page: Page, from = 0.3, to = 0.5): Promise<void> {
  const canvas = page.locator("canvas[data-editor-canvas]");
  await page.keyboard.press("r");
  const box = (await canvas.boundingBox())!;
  await page.mouse.move(box.x + box.width * from, box.y + box.height * from);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * to, box.y + box.height * to, { steps: 10 });
  await page.mouse.up();
}

/** Screens for a person to look at, at phone, tablet and desktop widths, written only when
 *  NORVANE_SHOTS_DIR names a folder. */
export async function screensAtWidths(page: Page, name: string, arrange?: () => Promise<void>): Promise<void> {
  const dir = process.env.NORVANE_SHOTS_DIR;
  if (!dir) return;
  const size = page.viewportSize();
  for (const [width, height] of [[390, 844], [768, 1024], [1600, 1000]] as const) {
    await page.setViewportSize({ width, height });
    // Overlays placed at opening are opened again at each size.
    await arrange?.();
    await page.screenshot({ path: `${dir}/${name}-${width}.png` });
  }
  if (size) await page.setViewportSize(size);
}
