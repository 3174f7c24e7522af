import { readFile } from "node:fs/promises";
import { resolve } from "node:path";
import fontkit from "@pdf-lib/fontkit";
import { PDFDocument } from "pdf-lib";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createProject, repo, signUp, startAppRoad, uploadDrawing, UUID, type AppRoad } from "../support/app-road";
import { A1, axPlanPdf, centreAreaSqm, roomRect, type AxPlan } from "../support/axPlan";
import { editorSheetPdf, fitScreenPoint } from "../support/editorSheet";
import { readFindings } from "../../web/assistant/answers";
import { buildChangeSummary, renderChangeSummaryMarkdown, summaryLabels } from "../../web/assistant/review/changeSummary";
import { EN_DICTIONARY } from "../../web/text";

// The editor's integrations through the router against the real server: the owner pins and
// creates an issue, the issues tab reopens the sheet on it with the pin flashed, both people
// see each other in the participant pile, and a manual material survives a reload; the text
// search finds a Korean word on a later page, and the AI panel's review and calculation tabs
// work over findings the proxy is made to answer; on a drawn plan the AI area tool measures a
// room through the real proxy and its card is accepted, the floating command bar routes a
// command, and the estimate's outline has a vertex dragged, undone, added and removed on the
// canvas before it is accepted.

const dist = resolve(repo, process.env.NORVANE_INTEGRATIONS_WEB_DIST ?? "build/web-integrations");

let road: AppRoad;
let owner: Page;
let editor: Page;
let sheetPath = "";
let projectPath = "";

beforeAll(async () => {
  road = await startAppRoad(dist);
}, 240_000);

afterAll(async () => {
  await road?.stop();
});

// One room on A1 at 1:50, so a pixel of the 1,024 px image the proxy reads is a small share of it.
const LIVING = { label: "거실", x: 0, y: 0, w: 16000, h: 10000 };
const PLAN: AxPlan = { rooms: [LIVING], scale: 50, scaleText: "1:50", wallMm: 200 };
const squareMetres = (text: string) => Number(/([\d,]+(?:\.\d+)?)\s*㎡/.exec(text)?.[1]?.replace(/,/g, "") ?? NaN);

const statusLine = (page: Page) => page.locator("footer[role=status]").innerText();
const waitForStatus = (page: Page, text: string) => expect.poll(() => statusLine(page), { timeout: 30_000 }).toContain(text);

async function clickAt(page: Page, point: { x: number; y: number }) {
  const p = fitScreenPoint((await page.locator("canvas[data-editor-canvas]").boundingBox())!, point);
  await page.mouse.click(p.x, p.y);
}

describe("editor integrations in Chromium", () => {
  const stamp = Date.now();
  const ownerEmail = `integ-owner-${stamp}@example.com`;
  const editorEmail = `integ-editor-${stamp}@example.com`;

  it("opens one sheet for its owner and an editor; both piles show the two of them", async () => {
    owner = await road.visitor("/", "signup");
    await signUp(owner, ownerEmail);
    projectPath = await createProject(owner, "Integration tower");
    await uploadDrawing(owner, "A-301.pdf", await editorSheetPdf());
    await owner.locator("article.pj-sheet-card .pj-sheet-card__thumb").click();
    await owner.waitForURL(new RegExp(`${projectPath}/sheets/${UUID}$`));
    sheetPath = new URL(owner.url()).pathname;

    editor = await road.visitor("/", "signup");
    await signUp(editor, editorEmail);
    await editor.getByRole("heading", { name: "Projects", exact: true }).waitFor();
    const projectId = projectPath.split("/")[2]!;
    const editorId = await road.server.sql(`select id from auth.users where email = '${editorEmail}'`);
    await road.server.sql(`insert into public.project_members (project_id, user_id, role, status) values ('${projectId}', '${editorId}', 'editor', 'active')`);
    await owner.reload();
    await editor.goto(road.server.webOrigin + sheetPath);
    for (const page of [owner, editor]) {
      await waitForStatus(page, "0 markups");
      const pile = page.getByRole("group", { name: "Participants 2" });
      await pile.waitFor({ timeout: 30_000 });
      expect(await pile.getByRole("button").count()).toBe(2);
    }
  });

  it("places an issue pin, creates the issue there, and reopens the sheet on it with the pin flashed", async () => {
    await owner.getByRole("button", { name: "Inspections (pins on the drawing)", exact: true }).first().click();
    await owner.getByRole("button", { name: "Add pin" }).click();
    await clickAt(owner, { x: 300, y: 200 });
    await owner.getByLabel("Title").fill("Crack at column C3");
    await owner.getByRole("button", { name: "Create", exact: true }).click();
    await expect.poll(() => road.server.sql("select title, page_index, abs(pin_x - 300) < 3 and abs(pin_y - 200) < 3 from public.issues"), { timeout: 15_000 }).toBe("Crack at column C3\t0\tt");
    await owner.locator("button[title='#1']").waitFor();

    await owner.goto(road.server.webOrigin + projectPath + "/issues");
    await owner.getByText("Crack at column C3").first().click();
    await owner.waitForURL(new RegExp(`${projectPath}/sheets/${UUID}$`));
    const flashed = owner.locator("button[title='#1'][class*=pinMarkerFocus]");
    await flashed.waitFor({ timeout: 30_000 });
    await expect.poll(() => flashed.count(), { timeout: 5_000 }).toBe(0);
  });

  it("places an RFI pin and creates the RFI there, focusing it from the panel", async () => {
    await owner.getByRole("button", { name: "Requests for information (RFI)", exact: true }).first().click();
    // The focus centred the view on its pin; back to the fitted page.
    await owner.keyboard.press("Control+0");
    await owner.getByRole("button", { name: "New RFI (pin)" }).click();
    await clickAt(owner, { x: 450, y: 250 });
    await owner.getByLabel("Subject").fill("Beam depth at grid 4");
    await owner.getByRole("button", { name: "Create", exact: true }).click();
    await waitForStatus(owner, "RFI #1 created");
    await expect
      .poll(() => road.server.sql("select subject, page_index, abs(pin_x - 450) < 3 and abs(pin_y - 250) < 3 from public.rfis"), { timeout: 15_000 })
      .toBe("Beam depth at grid 4\t0\tt");
    await owner.getByRole("button", { name: /Beam depth at grid 4/ }).click();
    await waitForStatus(owner, "RFI #1");
    await owner.locator("button[title='RFI #1'][class*=pinMarkerFocus]").waitFor();
  });

  it("keeps a manual material of 1,200 won across a reload", async () => {
    await owner.goto(road.server.webOrigin + sheetPath);
    await waitForStatus(owner, "markup");
    await owner.getByRole("button", { name: /^Material pin/ }).first().click();
    await clickAt(owner, { x: 150, y: 600 });
    await owner.getByLabel("Material name").fill("레미콘");
    await owner.getByLabel("Unit price (KRW)").fill("1,200");
    await owner.getByRole("button", { name: "Save", exact: true }).click();
    await owner.keyboard.press("Control+s");
    await expect
      .poll(() => road.server.sql("select payload->'payload'->>'materialName', payload->'payload'->>'unitPrice' from public.markups where deleted_at is null"), { timeout: 20_000 })
      .toBe("레미콘\t1200");
    await owner.reload();
    await waitForStatus(owner, "1 markup");
    await owner.keyboard.press("v");
    await clickAt(owner, { x: 150, y: 600 });
    await owner.getByText("1,200KRW").waitFor();
  });

  it("finds a Korean word on the third page and jumps there; a drawing without text says so", async () => {
    const search = async (word: string) => {
      await owner.getByRole("button", { name: "Tools · views" }).click();
      await owner.getByRole("menuitem", { name: /^Find text in the drawing/ }).click();
      await owner.getByRole("searchbox", { name: "Drawing text search" }).fill(word);
    };
    await owner.goto(road.server.webOrigin + sheetPath);
    await waitForStatus(owner, "markup");
    await search("철근");
    await owner.getByText("This drawing has no text layer (a scanned drawing).").waitFor({ timeout: 30_000 });

    await owner.goto(road.server.webOrigin + projectPath + "/sheets");
    await uploadDrawing(owner, "S-201.pdf", await textPdf(["구조 일반 사항", "기초 평면도", "철근 배근 상세 D22"]));
    const card = owner.locator("article.pj-sheet-card", { hasText: "S-201" });
    await card.locator(".pj-sheet-card__thumb").click({ timeout: 60_000 });
    await waitForStatus(owner, "markup");
    await search("철근");
    await owner.getByText("1 match · 1 page").waitFor({ timeout: 30_000 });
    await owner.getByRole("button", { name: /^Page 3/ }).click();
    await owner.getByText("Page 3/3").waitFor();
  });

  it("filters and rejects seeded review findings, downloads their summary and compares a cover", async () => {
    await owner.route("**/api/ax/review", (route) => route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(SEEDED) }));
    await owner.getByRole("button", { name: /^AI assistant/ }).first().click();
    const panel = owner.getByRole("tabpanel");
    await owner.getByRole("tab", { name: "Review" }).click();
    await panel.getByRole("button", { name: "Review this drawing" }).click();
    await panel.getByText("3 findings").waitFor({ timeout: 30_000 });
    await owner.getByRole("tab", { name: /^Review\s?3$/ }).waitFor();
    await panel.getByRole("button", { name: "Missing 1" }).click();
    await expect.poll(() => panel.locator("li").count()).toBe(1);
    await panel.getByRole("button", { name: "All 3" }).click();
    await panel.locator("li", { hasText: "Wall thickness 2,000 mm" }).getByRole("button", { name: "Reject" }).click();
    await panel.getByText("2 findings").waitFor();

    await panel.getByRole("button", { name: "Change summary" }).click();
    const dialog = owner.getByRole("dialog", { name: "AI review change summary" });
    const [download] = await Promise.all([owner.waitForEvent("download"), dialog.getByRole("button", { name: "Download (.md)" }).click()]);
    expect(download.suggestedFilename()).toBe("AI검토_변경요약서.md");
    const today = await owner.evaluate(() => new Date().toLocaleDateString("sv"));
    const kept = readFindings(SEEDED).filter((f) => f.id !== "f-outlier");
    expect(await readFile((await download.path())!, "utf8")).toBe(renderChangeSummaryMarkdown(buildChangeSummary(kept), summaryLabels(EN_DICTIONARY.axReview, today)));
    await dialog.getByRole("button", { name: "Close", exact: true }).click();

    await owner.getByRole("tab", { name: "Calculations" }).click();
    await panel.getByRole("radio", { name: "Concrete cover" }).click();
    await panel.getByLabel("Member type").selectOption("slab_wall_joist");
    await panel.getByLabel("Stated cover (mm)").fill("15");
    await panel.getByText("Below minimum").waitFor();
    await panel.getByText(/차 5 mm/).waitFor();

    // Escape closes the AI panel, also from one of its fields.
    await owner.keyboard.press("Escape");
    await expect.poll(() => owner.getByRole("tab", { name: "Calculations" }).count()).toBe(0);

    // The toolbar's annotations item docks the markup list on the right, and closes it again.
    const annotations = owner.getByRole("button", { name: "Annotations", exact: true }).first();
    await annotations.click();
    await owner.getByRole("dialog", { name: "Markups (review)" }).waitFor();
    await expect.poll(() => annotations.getAttribute("aria-pressed")).toBe("true");
    await annotations.click();
    await expect.poll(() => owner.getByRole("dialog", { name: "Markups (review)" }).count()).toBe(0);
  });
});

describe("the editor's AI tools on a drawn plan in Chromium", () => {
  it("measures a room with the AI area tool, accepts its card, and edits the estimate's outline on the canvas", async () => {
    const page = owner;
    await page.goto(road.server.webOrigin + projectPath + "/sheets");
    await uploadDrawing(page, "A-501.pdf", Buffer.from(await axPlanPdf(PLAN)));
    await page.locator("article.pj-sheet-card", { hasText: "A-501" }).locator(".pj-sheet-card__thumb").click({ timeout: 60_000 });
    await waitForStatus(page, "markup");
    const canvas = page.locator("canvas[data-editor-canvas]");
    const at = async (x: number, y: number) => fitScreenPoint((await canvas.boundingBox())!, { x: x * A1.width, y: y * A1.height }, A1);
    const room = roomRect(PLAN, LIVING);

    // The AI area tool dragged over the room's inner faces measures it on its drawn walls.
    await page.keyboard.press("k");
    const [from, to] = [await at(room.x0, room.y0), await at(room.x1, room.y1)];
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 5 });
    await page.mouse.up();
    const card = page.getByRole("region", { name: "AI measurement suggestion" });
    await card.waitFor({ timeout: 90_000 });
    const measured = squareMetres(await card.innerText());
    expect(Math.abs(measured / centreAreaSqm(LIVING) - 1)).toBeLessThan(0.02);
    // Its outline corrected on the canvas: the value follows, and the card stays open.
    await card.getByRole("button", { name: "Edit vertices" }).click();
    const cardCorner = await at(room.x1, room.y1);
    await page.mouse.move(cardCorner.x, cardCorner.y);
    await page.mouse.down();
    await page.mouse.move(cardCorner.x - 40, cardCorner.y, { steps: 4 });
    await page.mouse.up();
    await card.getByText("Edited", { exact: true }).waitFor();
    expect(squareMetres(await card.innerText())).toBeLessThan(measured - 1);
    await card.getByRole("button", { name: "Accept" }).click();
    await waitForStatus(page, "Saved the AI measurement as a markup");
    await card.waitFor({ state: "detached" });

    // The command bar floats centred over the canvas, not in the side panel, and routes what is
    // typed: a rebar weight opens the AI panel's calculations.
    await page.keyboard.press("v");
    const commandBar = page.getByRole("search").filter({ has: page.getByRole("textbox", { name: EN_DICTIONARY.ax1.commandPh }) });
    const [barBox, canvasBox] = [(await commandBar.boundingBox())!, (await canvas.boundingBox())!];
    expect(Math.abs(barBox.x + barBox.width / 2 - (canvasBox.x + canvasBox.width / 2))).toBeLessThan(2);
    await expect.poll(() => page.locator("aside").getByRole("search").count()).toBe(0);
    await commandBar.getByRole("textbox").fill("철근 중량 계산");
    await commandBar.getByRole("textbox").press("Enter");
    await page.getByRole("tab", { name: "Calculations", selected: true }).waitFor();

    // The estimate: analyse, apply the scale read, pick the room on the canvas, drag a vertex.
    await page.getByRole("tab", { name: "Estimate" }).click();
    const panel = page.getByRole("tabpanel");
    await panel.getByRole("button", { name: "Analyse the drawing" }).click();
    await panel.getByRole("button", { name: /^Apply the scale read, 1:50/ }).click({ timeout: 90_000 });
    await panel.getByText("The areas found are shown on the drawing.", { exact: false }).waitFor();
    const middle = await at((room.x0 + room.x1) / 2, (room.y0 + room.y1) / 2);
    await page.mouse.click(middle.x, middle.y);
    await panel.getByText("Proposed concrete volume · 거실").waitFor();
    const area = panel.locator("dd", { hasText: "㎡" });
    await expect.poll(() => area.innerText()).not.toBe("0.00 ㎡");
    const proposed = await area.innerText();
    expect(Math.abs(squareMetres(proposed) / centreAreaSqm(LIVING) - 1)).toBeLessThan(0.02);

    await panel.getByRole("button", { name: "Edit area" }).click();
    await page.getByText("Drag the vertices to correct the area").waitFor();
    const corner = await at(room.x1, room.y1);
    await page.mouse.move(corner.x, corner.y);
    await page.mouse.down();
    await page.mouse.move(corner.x - 60, corner.y - 40, { steps: 6 });
    await page.mouse.up();
    await expect.poll(async () => squareMetres(await area.innerText())).toBeLessThan(squareMetres(proposed) - 1);
    await panel.getByText("Recalculated from the corrected area").waitFor();
    // One drag is one step of undo.
    await page.keyboard.press("Control+z");
    await expect.poll(() => area.innerText()).toBe(proposed);
    // A press on an edge adds a vertex there and drags it; a double-click on it removes it.
    const edge = await at((room.x0 + room.x1) / 2, room.y1);
    await page.mouse.move(edge.x, edge.y);
    await page.mouse.down();
    await page.mouse.move(edge.x, edge.y - 50, { steps: 6 });
    await page.mouse.up();
    await expect.poll(async () => squareMetres(await area.innerText())).toBeLessThan(squareMetres(proposed) - 1);
    await page.mouse.dblclick(edge.x, edge.y - 50);
    await expect.poll(() => area.innerText()).toBe(proposed);

    await page.getByRole("button", { name: "Done" }).first().click();
    await page.getByText("Drag the vertices to correct the area").waitFor({ state: "detached" });
    await panel.getByRole("button", { name: "Accept" }).click();
    await panel.getByText("Quantity accepted — saved as a markup").waitFor();

    // Where a floating bar would reach under the side panel, the command bar moves into it.
    await page.setViewportSize({ width: 1024, height: 720 });
    try {
      await page.locator("aside").getByRole("textbox", { name: EN_DICTIONARY.ax1.commandPh }).waitFor();
    } finally {
      await page.setViewportSize({ width: 1280, height: 720 });
    }
  }, 300_000);
});

async function textPdf(pages: string[]): Promise<Buffer> {
  const pdf = await PDFDocument.create();
  pdf.registerFontkit(fontkit);
  const font = await pdf.embedFont(await readFile("/usr/share/fonts/truetype/nanum/NanumGothic.ttf"), { subset: true });
  for (const text of pages) pdf.addPage([600, 800]).drawText(text, { x: 60, y: 700, size: 24, font });
  return Buffer.from(await pdf.save());
}

const finding = (id: string, outputType: string, severity: string, description: string, extra: object = {}) => ({
  id,
  status: "pending",
  category: "mismatch",
  outputType,
  severity,
  description,
  confidence: 0.8,
  region: [{ x: 0.2, y: 0.2 }, { x: 0.4, y: 0.2 }, { x: 0.4, y: 0.4 }, { x: 0.2, y: 0.4 }],
  requiresEngineerReview: false,
  createdAt: "2026-12-17T00:00:00Z",
  ...extra,
});
const SEEDED = {
  findings: [
    finding("f-chain", "모순", "error", "Dimension chain does not add up", {
      evidence: { summary: "Parts ≠ overall", sources: [{ label: "Parts", value: "11,900" }], comparison: "11,900 ≠ 12,000" },
      ruleId: "dim-chain-total",
      requiresEngineerReview: true,
    }),
    finding("f-missing", "누락", "warning", "Slab thickness not given", { requiresEngineerReview: "unknown" }),
    finding("f-outlier", "이상치", "info", "Wall thickness 2,000 mm"),
  ],
};
