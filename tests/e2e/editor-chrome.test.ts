import { join, resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { PDFDocument } from "pdf-lib";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { pdfiumFileSystem } from "../../web/documents/build/pdfiumFileSystem";
import { pdfiumSubstituteFonts } from "../../web/documents/build/pdfiumSubstituteFonts";
import { koreanFonts } from "../../web/documents/build/koreanFonts";
import { clientSettingsOf, createProject, repo, signUp, startAppRoad, uploadDrawing, UUID, type AppRoad } from "../support/app-road";
import { editorSheetPdf, fitScreenPoint, LINE, ROOM } from "../support/editorSheet";

// The editor's chrome and its ownership rules with two people on one project sheet against
// the real server: the owner and an editor, each in a browser, through the router, and last on
// a host page that gives the editor its live session.

const dist = resolve(repo, process.env.NORVANE_CHROME_WEB_DIST ?? "build/web-editor-chrome");
const sessionFolder = "editor-session-page";

let road: AppRoad;
let owner: Page;
let editor: Page;
let sheetId = "";
let sheetPath = "";
let projectId = "";

beforeAll(async () => {
  road = await startAppRoad(dist, (server) => [
    {
      configFile: false,
      logLevel: "error",
      root: resolve(import.meta.dirname, sessionFolder),
      base: `/${sessionFolder}/`,
      plugins: [react(), pdfiumFileSystem(), koreanFonts(), pdfiumSubstituteFonts()],
      define: { __NORVANE_SETTINGS__: JSON.stringify(clientSettingsOf(server)) },
      build: { outDir: join(dist, sessionFolder), emptyOutDir: true, target: "es2022", assetsInlineLimit: 0 },
    },
  ]);
});

afterAll(async () => {
  await road?.stop();
});

async function twoPageSheet(): Promise<Buffer> {
  const pdf = await PDFDocument.load(await editorSheetPdf());
  const [copy] = await pdf.copyPages(pdf, [0]);
  pdf.addPage(copy);
  return Buffer.from(await pdf.save());
}

const statusLine = (page: Page) => page.locator("footer[role=status]").innerText();
/** The number of markups the status line reports. */
const shownCount = async (page: Page) => Number(/(\d+) markups?\b/.exec(await statusLine(page))?.[1] ?? NaN);
const waitForStatus = (page: Page, text: string) => expect.poll(() => statusLine(page), { timeout: 30_000 }).toContain(text);

async function at(page: Page, point: { x: number; y: number }) {
  return fitScreenPoint((await page.locator("canvas[data-editor-canvas]").boundingBox())!, point);
}

async function drawRect(page: Page, from: { x: number; y: number }, to: { x: number; y: number }) {
  await page.keyboard.press("r");
  const a = await at(page, from);
  const b = await at(page, to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 8 });
  await page.mouse.up();
}

async function clickAt(page: Page, point: { x: number; y: number }, options?: { button?: "right" }) {
  const p = await at(page, point);
  await page.mouse.click(p.x, p.y, options);
}

/** The sheet's rows as the service sees them. */
async function rows(): Promise<{ annId: string; deleted: boolean }[]> {
  const out = await road.server.sql(`select ann_id, deleted_at is not null from public.markups where sheet_id = '${sheetId}'`);
  return out
    .split("\n")
    .filter(Boolean)
    .map((line) => {
      const [annId, deleted] = line.split("\t");
      return { annId: annId!, deleted: deleted === "t" };
    });
}
const publishAll = () => road.server.sql(`update public.markups set visibility = 'published' where sheet_id = '${sheetId}'`);
const live = async () => (await rows()).filter((r) => !r.deleted);

async function openViewsItem(page: Page, item: "Layers" | "Legend") {
  await page.getByRole("button", { name: "Tools · views" }).click();
  await page.getByRole("menuitem", { name: item }).click();
}

describe("editor chrome on a shared sheet in Chromium", () => {
  const stamp = Date.now();
  const ownerEmail = `chrome-owner-${stamp}@example.com`;
  const editorEmail = `chrome-editor-${stamp}@example.com`;

  it("opens one two-page sheet for its owner and an editor through the router", async () => {
    owner = await road.visitor("/", "signup");
    await signUp(owner, ownerEmail);
    const projectPath = await createProject(owner, "Chrome tower");
    await uploadDrawing(owner, "A-201.pdf", await twoPageSheet());
    await owner.locator("article.pj-sheet-card .pj-sheet-card__thumb").click();
    await owner.waitForURL(new RegExp(`${projectPath}/sheets/${UUID}$`));
    sheetPath = new URL(owner.url()).pathname;
    sheetId = sheetPath.split("/").pop()!;

    editor = await road.visitor("/", "signup");
    await signUp(editor, editorEmail);
    await editor.getByRole("heading", { name: "Projects", exact: true }).waitFor();
    projectId = projectPath.split("/")[2]!;
    const editorId = await road.server.sql(`select id from auth.users where email = '${editorEmail}'`);
    await road.server.sql(`insert into public.project_members (project_id, user_id, role, status) values ('${projectId}', '${editorId}', 'editor', 'active')`);
    await editor.goto(road.server.webOrigin + sheetPath);
    for (const page of [owner, editor]) await waitForStatus(page, "0 markups");
  });

  it("pages through the document bar and the sheet strip", async () => {
    await owner.getByText("Page 1/2").waitFor();
    await owner.getByRole("button", { name: "Next page" }).click();
    await owner.getByText("Page 2/2").waitFor();
    expect(await owner.getByRole("button", { name: "Next page" }).isDisabled()).toBe(true);
    const first = owner.getByRole("button", { name: /page 1$/ });
    await first.click();
    await owner.getByText("Page 1/2").waitFor();
    expect(await first.getAttribute("aria-current")).toBe("page");
    // Thumbnails come in one at a time, each 100 px wide.
    await expect.poll(() => owner.locator("aside img").count(), { timeout: 20_000 }).toBe(2);
    expect(await owner.locator("aside img").first().getAttribute("width")).toBe("100");
  });

  it("refuses the editor's Delete of the owner's markup and keeps its row", async () => {
    await drawRect(owner, { x: 250, y: 350 }, { x: 350, y: 450 });
    await waitForStatus(owner, "1 markup");
    await expect.poll(async () => (await live()).length, { timeout: 30_000 }).toBe(1);
    await publishAll();
    await editor.reload();
    await waitForStatus(editor, "1 markup");
    await editor.keyboard.press("v");
    await clickAt(editor, { x: 350, y: 400 });
    await waitForStatus(editor, "1 selected");
    await editor.keyboard.press("Delete");
    await waitForStatus(editor, "only the owner can delete it");
    await editor.waitForTimeout(1500);
    expect(await live()).toHaveLength(1);
    await waitForStatus(editor, "1 markup");
    // The markup's page carries the count badge on the active file's thumbnail.
    expect(await owner.getByTitle("1 markup on this page").count()).toBe(1);
  });

  it("lets the owner delete the editor's markup: gone for the editor at once and after a reload", async () => {
    await drawRect(editor, { x: 100, y: 550 }, { x: 200, y: 650 });
    await expect.poll(async () => (await live()).length, { timeout: 30_000 }).toBe(2);
    await publishAll();
    await owner.reload();
    await waitForStatus(owner, "2 markups");
    await owner.keyboard.press("v");
    await clickAt(owner, { x: 200, y: 600 });
    await waitForStatus(owner, "1 selected");
    await owner.keyboard.press("Delete");
    await waitForStatus(owner, "Deleted (1 markup)");
    await expect.poll(async () => (await live()).length, { timeout: 30_000 }).toBe(1);

    // Both are in the sheet's live session: the editor's copy goes at once, and stays gone.
    await waitForStatus(editor, "1 markup");
    const all = await rows();
    expect([all.length, all.filter((r) => r.deleted).length]).toEqual([2, 1]);
    await editor.reload();
    await waitForStatus(editor, "1 markup");
  });

  it("orders the markup context menu and undoes with Ctrl+Z", async () => {
    await editor.keyboard.press("v");
    await clickAt(editor, { x: 350, y: 400 }, { button: "right" });
    const menu = editor.getByRole("menu");
    await menu.waitFor();
    expect(await menu.getByRole("menuitem").allInnerTexts()).toEqual([
      expect.stringContaining("Delete"),
      "Duplicate",
      expect.stringContaining("Copy"),
      "Save as tool",
      expect.stringContaining("Bring to front"),
      expect.stringContaining("Send to back"),
      "Measure area",
      "Measure length",
      "Rectangle markup",
      "Text markup",
    ]);
    await editor.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
    await drawRect(editor, { x: 420, y: 680 }, { x: 480, y: 740 });
    await waitForStatus(editor, "2 markups");
    await editor.keyboard.press("Control+z");
    await waitForStatus(editor, "1 markup");
  });

  it("sums an area measure in the legend", async () => {
    await editor.keyboard.press("c");
    await clickAt(editor, LINE.from);
    await clickAt(editor, LINE.to);
    const length = editor.getByLabel("Real length (mm)");
    await length.fill("4000");
    await length.press("Enter");
    await waitForStatus(editor, "Scale set");
    await editor.keyboard.press("a");
    const corners = [
      { x: ROOM.x, y: ROOM.y },
      { x: ROOM.x + ROOM.size, y: ROOM.y },
      { x: ROOM.x + ROOM.size, y: ROOM.y + ROOM.size },
      { x: ROOM.x, y: ROOM.y + ROOM.size },
      { x: ROOM.x, y: ROOM.y },
    ];
    for (const corner of corners) await clickAt(editor, corner);
    await waitForStatus(editor, "2 markups");
    await openViewsItem(editor, "Legend");
    const legend = editor.getByRole("dialog", { name: "Legend" });
    await legend.getByText("1 category").waitFor();
    // The room is 2 m square; a click may land a pixel off its corners.
    await legend.getByText(/^4\.0\d ㎡$/).first().waitFor();
  });

  it("keeps a new hidden layer across a reload", async () => {
    await openViewsItem(editor, "Layers");
    const panel = editor.getByRole("dialog", { name: "Layers" });
    await panel.getByRole("button", { name: "New layer" }).click();
    await panel.getByPlaceholder("Layer name").fill("MEP");
    await panel.getByPlaceholder("Layer name").press("Enter");
    const row = panel.locator("li", { hasText: "MEP" });
    await row.getByRole("button", { name: "Hide layer" }).click();
    await row.getByRole("button", { name: "Show layer" }).waitFor();
    // A reload drops a save still waiting on its timer: let the area's autosave land first.
    await editor.locator("[data-state=saving]").waitFor({ state: "detached", timeout: 30_000 });
    await editor.reload();
    await waitForStatus(editor, "2 markups");
    await openViewsItem(editor, "Layers");
    await editor.getByRole("dialog", { name: "Layers" }).locator("li", { hasText: "MEP" }).getByRole("button", { name: "Show layer" }).waitFor();
  });

  it("lays the toolbar along the bottom below 1280 px", async () => {
    const toolbar = editor.locator("[role=toolbar][aria-orientation]");
    await editor.setViewportSize({ width: 1279, height: 900 });
    await expect.poll(() => toolbar.getAttribute("aria-orientation")).toBe("horizontal");
    const box = (await toolbar.boundingBox())!;
    expect(box.y + box.height).toBeGreaterThan(900 - 28 - 12 - 4);
    expect(box.y + box.height).toBeLessThan(900 - 28 - 12 + 4);
    await editor.setViewportSize({ width: 1280, height: 900 });
    await expect.poll(() => toolbar.getAttribute("aria-orientation")).toBe("vertical");
  });

  it("takes the owner's delete of the editor's markup into the editor at once during a live session", async () => {
    const host = `${road.server.webOrigin}/${sessionFolder}/index.html?project=${projectId}&sheet=${sheetId}`;
    for (const page of [owner, editor]) {
      await page.setViewportSize({ width: 1400, height: 900 });
      await page.goto(host);
      await page.locator("canvas[data-editor-canvas]").waitFor({ timeout: 30_000 });
    }
    for (const page of [owner, editor]) await waitForStatus(page, "2 online");
    const before = (await live()).length;
    const deletedBefore = (await rows()).filter((r) => r.deleted).length;
    const ownerBefore = await shownCount(owner);
    const editorBefore = await shownCount(editor);
    await drawRect(editor, { x: 100, y: 550 }, { x: 200, y: 650 });
    await expect.poll(async () => (await live()).length, { timeout: 30_000 }).toBe(before + 1);
    await expect.poll(() => shownCount(owner), { timeout: 30_000 }).toBe(ownerBefore + 1);
    await owner.keyboard.press("v");
    await clickAt(owner, { x: 200, y: 600 });
    await waitForStatus(owner, "1 selected");
    await owner.keyboard.press("Delete");
    await waitForStatus(owner, "Deleted (1 markup)");
    await expect.poll(() => shownCount(editor), { timeout: 10_000 }).toBe(editorBefore);
    // The editor's next save leaves it deleted, and a reload does not bring it back.
    await drawRect(editor, { x: 420, y: 680 }, { x: 480, y: 740 });
    await expect.poll(async () => (await live()).length, { timeout: 30_000 }).toBe(before + 1);
    await editor.waitForTimeout(1000);
    expect((await rows()).filter((r) => r.deleted)).toHaveLength(deletedBefore + 1);
    await editor.reload();
    await editor.locator("canvas[data-editor-canvas]").waitFor({ timeout: 30_000 });
    await expect.poll(() => shownCount(editor), { timeout: 30_000 }).toBe(editorBefore + 1);
  });
});
