import { resolve } from "node:path";
import { PDFDocument } from "pdf-lib";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { runChangeEnrichment } from "../../web/projects/changes/enrichment";
import { defaultEnrichmentDeps } from "../../web/projects/changes/enrichment-deps";
import { fetchPut, uploadSheetVersion } from "../../web/projects/service";
import { fileOf, wallPlanPdf } from "../contract/projects-fixture";
import { logIn, person as signedUp, repo, startAppRoad, type AppRoad } from "../support/app-road";

// A drawing's revisions in Chromium through the router: version 2 of a plan whose wall moved
// is compared with version 1 in the editor, its changes become clouds in one undoable step,
// the Change is verified with its event read back, a notification plan goes out and another
// member is notified; a twelve-page PDF becomes twelve floor drawings.

const dist = resolve(repo, process.env.NORVANE_REVISIONS_WEB_DIST ?? "build/web-revisions-road");

let road: AppRoad;

beforeAll(async () => {
  road = await startAppRoad(dist);
}, 240_000);

afterEach(async () => {
  await road?.closeVisitors();
});

afterAll(async () => {
  await road?.stop();
});

const person = (name: string) => signedUp(road.server, name);

async function projectOf(owner: Awaited<ReturnType<typeof person>>, name: string): Promise<string> {
  const { data, error } = await owner.client.from("projects").insert({ name }).select("id").single();
  if (error) throw new Error(error.message);
  return (data as { id: string }).id;
}


describe("revisions in Chromium", () => {
  it("compares version 2 with version 1, adds clouds in one undo step, verifies the Change and notifies a member", async () => {
    const a = await person("rev-a");
    const b = await person("rev-b");
    const projectId = await projectOf(a, "Revision tower");
    await road.server.sql(`insert into public.project_members (project_id, user_id, role, status) values ('${projectId}', '${b.id}', 'editor', 'active')`);
    const upload = async (bytes: Uint8Array) =>
      uploadSheetVersion(a.client, projectId, fileOf(bytes, "A-201.pdf"), { sheetNo: "A-201" }, undefined, {
        put: fetchPut, ensureThumbnail: () => {}, enrichChange: (client, sheetId) => runChangeEnrichment(client, sheetId, defaultEnrichmentDeps),
      });
    await upload(await wallPlanPdf(100));
    const v2 = await upload(await wallPlanPdf(260));
    expect((await road.server.sql(`select verification_status from public.changes where to_sheet_id = '${v2.id}'`)).trim()).toBe("needs_review");

    const page = await road.visitor(`/projects/${projectId}/sheets/${v2.id}`, "login");
    await logIn(page, a.email);
    await page.locator("canvas[data-editor-canvas]").waitFor({ timeout: 60_000 });
    await page.getByText("0 markups").first().waitFor();
    await page.getByRole("button", { name: /^Overlay two drawing pages/ }).click();
    const panel = page.getByRole("dialog", { name: "Version compare" });
    await panel.getByRole("button", { name: "Load and compare" }).click();
    await panel.getByRole("button", { name: "Compare", exact: true }).click();
    // The Change's recorded rate below is the one rate on screen.
    await panel.getByText(/^Added \d[\d,]* pixels? · removed \d[\d,]* pixels?$/).waitFor({ timeout: 60_000 });
    const clouds = panel.getByRole("button", { name: /^Add \d+ clouds?$/ });
    const count = Number((await clouds.textContent())!.match(/\d+/)![0]);
    expect(count).toBeGreaterThan(0);
    await clouds.click();
    await page.getByText(`${count} markup${count === 1 ? "" : "s"}`).first().waitFor();
    await page.keyboard.press("Control+z");
    await page.getByText("0 markups").first().waitFor();

    await panel.getByRole("button", { name: "Verify", exact: true }).click();
    await panel.getByText("Event read-back matched · Verified").waitFor();
    await panel.getByRole("button", { name: "Refresh candidates" }).click();
    await panel.getByText(b.id.slice(0, 8)).first().waitFor();
    await panel.getByRole("button", { name: "Create plan" }).click();
    for (const step of ["Submit for review", "Approve plan", "Deliver in app"]) await panel.getByRole("button", { name: step }).click();
    await panel.getByText("Completed", { exact: true }).first().waitFor();
    await panel.getByText(/^Sent/).first().waitFor();

    const notices = () => road.server.sql(`select count(*) from public.notifications where user_id = '${b.id}' and kind = 'change_notification'`);
    await expect.poll(notices).toBe("1");
  });

  it("compares a re-upload of the same drawing with its carried markup as unchanged, and runs a failed analysis again to a verified Change", async () => {
    const a = await person("same-a");
    const projectId = await projectOf(a, "Same tower");
    const upload = async (bytes: Uint8Array, enrichChange: (client: typeof a.client, sheetId: string) => Promise<void>) =>
      uploadSheetVersion(a.client, projectId, fileOf(bytes, "A-301.pdf"), { sheetNo: "A-301", carryForward: true }, undefined, { put: fetchPut, ensureThumbnail: () => {}, enrichChange });
    const v1 = await upload(await wallPlanPdf(100), async () => {});
    await road.server.sql(`insert into public.markups (sheet_id, project_id, ann_id, kind, payload, author, visibility)
      values ('${v1.id}', '${projectId}', 'ann_note', 'rect',
      '{"geometry":{"type":"rect","points":[{"x":200,"y":100},{"x":300,"y":100},{"x":300,"y":180},{"x":200,"y":180}]},"style":{"strokeColor":"#ff0000","strokeWidth":4}}',
      '${a.id}', 'published')`);
    // The uploader's analysis dies: the Change keeps the failure's class.
    const broken = { ...defaultEnrichmentDeps, opener: () => ({ open: () => Promise.reject(new Error("render failed: engine gone")), dispose: () => {} }) };
    const v2 = await upload(await wallPlanPdf(100), (client, sheetId) => runChangeEnrichment(client, sheetId, broken));
    const page = await road.visitor(`/projects/${projectId}/sheets/${v2.id}`, "login");
    await logIn(page, a.email);
    await page.locator("canvas[data-editor-canvas]").waitFor({ timeout: 60_000 });
    await page.getByRole("button", { name: /^Overlay two drawing pages/ }).click();
    const panel = page.getByRole("dialog", { name: "Version compare" });
    await panel.getByText("Automatic analysis failed").waitFor();
    await panel.getByText("The drawing could not be rendered.").waitFor();
    await panel.getByRole("button", { name: "Run the analysis again" }).click();
    await panel.getByText("Needs review", { exact: true }).waitFor({ timeout: 60_000 });
    await panel.getByText("0.0%", { exact: true }).waitFor();
    await panel.getByRole("button", { name: "Verify", exact: true }).click();
    await panel.getByText("Event read-back matched · Verified").waitFor();

    await panel.getByRole("button", { name: "Details", exact: true }).click();
    for (const lang of ["en", "ko"] as const) {
      if (lang === "ko") await page.getByRole("radio", { name: "KO", exact: true }).click();
      for (const [width, height] of [[390, 844], [768, 1024], [1600, 1000]] as const) {
        await page.setViewportSize({ width, height });
        await page.screenshot({ path: `/tmp/i57-review-${lang}-${width}.png` });
      }
    }
    await page.getByRole("radio", { name: "EN", exact: true }).click();

    // From the version history, v1 opens against the current version with nothing added.
    await page.goto(`${road.server.webOrigin}/projects/${projectId}/sheets`);
    await page.getByRole("button", { name: /Version history/ }).first().click();
    await page.getByRole("button", { name: "Compare with current" }).click();
    const compare = page.getByRole("dialog", { name: "Version compare" });
    const before = compare.getByRole("combobox", { name: "Before" });
    await expect.poll(() => before.evaluate((select: HTMLSelectElement) => select.selectedOptions[0]?.textContent).catch(() => ""), { timeout: 60_000 }).toBe("v1");
    await compare.getByRole("button", { name: "Compare", exact: true }).click();
    await compare.getByText("Added 0 pixels · removed 0 pixels").waitFor({ timeout: 60_000 });
    await compare.getByText("Nothing changed").waitFor();
  });

  it("splits a twelve-page PDF into twelve floor drawings", async () => {
    const a = await person("split-a");
    const projectId = await projectOf(a, "Split tower");
    await road.server.sql(`insert into public.user_features (user_id, feature) values ('${a.id}', 'field_survey')`);
    const doc = await PDFDocument.create();
    for (let n = 1; n <= 12; n++) doc.addPage([420, 297]).drawText(`${n}F`, { x: 40, y: 240, size: 40 });

    const page = await road.visitor(`/projects/${projectId}/sheets`, "login");
    await logIn(page, a.email);
    await page.getByRole("button", { name: "Split by floor" }).click();
    const dialog = page.getByRole("dialog", { name: "Split PDF by floor" });
    await dialog.getByTestId("floor-split-input").setInputFiles({ name: "tower.pdf", mimeType: "application/pdf", buffer: Buffer.from(await doc.save()) });
    await dialog.locator("li[data-page-index]").nth(11).waitFor({ timeout: 60_000 });
    await dialog.getByLabel("Basements").fill("0");
    await dialog.getByLabel("Above ground").fill("12");
    for (let i = 0; i < 12; i++) await dialog.getByRole("group", { name: `Floors ${i + 1}`, exact: true }).getByRole("button").nth(i).click();
    await dialog.getByRole("button", { name: "Upload 12 drawings" }).click();

    const floors = () => road.server.sql(`select count(distinct floor) from public.sheets where project_id = '${projectId}' and floor is not null`);
    await expect.poll(floors, { timeout: 120_000 }).toBe("12");
    await expect.poll(() => page.locator("article.pj-sheet-card").count(), { timeout: 60_000 }).toBe(12);
  });
});
