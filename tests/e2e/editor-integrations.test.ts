import { resolve } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createProject, repo, signUp, startAppRoad, uploadDrawing, UUID, type AppRoad } from "../support/app-road";
import { editorSheetPdf, fitScreenPoint } from "../support/editorSheet";

// The editor's integrations through the router against the real server: the owner pins and
// creates an issue, the issues tab reopens the sheet on it with the pin flashed, both people
// see each other in the participant pile, and a manual material survives a reload.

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
    await owner.locator("button[title='R1'][class*=pinMarkerFocus]").waitFor();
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
});
