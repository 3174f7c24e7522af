import { resolve } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { fetchPut, uploadSheetVersion } from "../../web/projects/service";
import { createProject, person, repo, samplePdf, signUp, startAppRoad, uploadDrawing, type AppRoad } from "../support/app-road";

// A drawing shared by link in Chromium: someone without an account opens it read-only with its
// published markups only, on the link's pin, and can go on to sign in; a revoked link is dead.

const dist = resolve(repo, process.env.NORVANE_SHARED_SHEET_WEB_DIST ?? "build/web-shared-sheet-road");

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

describe("shared drawing in Chromium", () => {
  it("opens read-only for a guest with the published markups, signs in from it, and dies when revoked", async () => {
    const page = await road.visitor("/", "signup");
    const owner = `sharer-${Date.now()}@example.com`;
    await signUp(page, owner);
    const projectPath = await createProject(page, "Shared tower");
    await uploadDrawing(page, "Level 3.pdf", await samplePdf());
    const sheetId = (await road.server.sql(`select id from public.sheets where project_id = '${projectPath.split("/").pop()}'`)).trim();
    for (const [ann, visibility] of [["pub", "published"], ["own", "private"]]) {
      await road.server.sql(`insert into public.markups (sheet_id, project_id, ann_id, kind, payload, visibility, author)
        select id, project_id, '${ann}', 'rect', '{"geometry":{"type":"rect","points":[{"x":100,"y":100},{"x":300,"y":250}]}}', '${visibility}',
               (select u.id from auth.users u where u.email = '${owner}') from public.sheets where id = '${sheetId}'`);
    }

    await page.getByRole("button", { name: "Share link" }).click();
    const dialog = page.getByRole("dialog", { name: "Share this drawing" });
    await dialog.getByRole("button", { name: "Create share link" }).click();
    const url = await dialog.getByRole("textbox", { name: "New link (copy it now)" }).inputValue();
    expect(url).toMatch(new RegExp(`^${road.server.webOrigin}/share/[A-Za-z0-9_-]{43}$`));

    const guest = await road.visitor(`${new URL(url).pathname}?pin=0,0.4,0.4`, "login");
    await guest.getByText("Shared view · Read-only").first().waitFor({ timeout: 60_000 });
    await guest.getByText("1 markup").first().waitFor();
    await guest.getByRole("button", { name: "Log in to edit" }).click();
    await guest.getByRole("button", { name: "Log in", exact: true }).waitFor();

    await dialog.getByRole("button", { name: "Revoke" }).click();
    await expect.poll(() => road.server.sql(`select count(*) from public.share_links where revoked_at is null`)).toBe("0");
    const late = await road.visitor(new URL(url).pathname, "login");
    await late.getByRole("heading", { name: "Invalid or expired link" }).waitFor();
    await late.getByRole("button", { name: "Log in", exact: true }).click();
    await late.getByRole("textbox", { name: "Email" }).waitFor();
  });
});

// A DXF of four long lines, a frame of 1000 × 600 drawing units.
const FRAME_DXF = [
  "0", "SECTION", "2", "ENTITIES",
  ...[[0, 0, 1000, 0], [1000, 0, 1000, 600], [1000, 600, 0, 600], [0, 600, 0, 0]].flatMap(([x1, y1, x2, y2]) => ["0", "LINE", "8", "0", "10", `${x1}`, "20", `${y1}`, "11", `${x2}`, "21", `${y2}`]),
  "0", "ENDSEC", "0", "EOF",
].join("\n");

/** Dark pixels of the canvases stacked over the editor's drawing area. */
const inkOf = (page: Page) =>
  page.locator("canvas[data-editor-canvas]").evaluate((surface) => {
    const box = surface.getBoundingClientRect();
    const shown = document.createElement("canvas");
    shown.width = Math.round(box.width);
    shown.height = Math.round(box.height);
    const ctx = shown.getContext("2d")!;
    for (const c of document.querySelectorAll("canvas")) {
      const r = c.getBoundingClientRect();
      if (r.width && r.height && r.right > box.left && r.left < box.right && r.bottom > box.top && r.top < box.bottom) ctx.drawImage(c, r.left - box.left, r.top - box.top, r.width, r.height);
    }
    const data = ctx.getImageData(0, 0, shown.width, shown.height).data;
    let dark = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i + 3]! > 200 && data[i]! + data[i + 1]! + data[i + 2]! < 600) dark++;
    return dark;
  });

/** Only what a reader may use: no drawing tool, no AI prompt. */
async function expectReaderChrome(page: Page) {
  for (const name of [/^Rectangle/, /^Cloud/, /^Area/, /^AI/]) expect(await page.getByRole("button", { name }).count()).toBe(0);
  expect(await page.getByPlaceholder(/Tell the AI/).count()).toBe(0);
  await page.getByRole("button", { name: /^Pan/ }).first().waitFor();
}

async function dxfSheet(ownerName: string) {
  const owner = await person(road.server, ownerName);
  const { data: project, error } = await owner.client.from("projects").insert({ name: "CAD tower" }).select("id").single();
  if (error) throw new Error(error.message);
  const projectId = (project as { id: string }).id;
  const sheet = await uploadSheetVersion(owner.client, projectId, new File([FRAME_DXF], "site.dxf", { type: "application/dxf" }), {}, undefined, { put: fetchPut, ensureThumbnail: () => {} });
  return { owner, projectId, sheet };
}

describe("CAD drawings for guests", () => {
  it("draws a DXF shared by link for a guest who sees only the reader's tools, with the sign-in button clear", async () => {
    const { owner, sheet } = await dxfSheet("cad-sharer");
    const { data, error } = await owner.client.rpc("create_sheet_share_token", { p_sheet_id: sheet.id, p_ttl_hours: 168 });
    if (error) throw new Error(error.message);
    const token = (data as { token: string }).token;
    for (const [lang, signIn] of [["en", "Log in to edit"], ["ko", "로그인하고 편집"]] as const) {
      const guest = await road.visitor(`/share/${token}`, "login", { lang });
      await guest.locator("canvas[data-editor-canvas]").waitFor({ timeout: 60_000 });
      await expect.poll(() => inkOf(guest), { timeout: 60_000 }).toBeGreaterThan(500);
      if (lang === "en") await expectReaderChrome(guest);
      for (const [width, height] of [[390, 844], [768, 1024], [1600, 1000]] as const) {
        await guest.setViewportSize({ width, height });
        const button = guest.getByRole("button", { name: signIn });
        const box = (await button.boundingBox())!;
        // The button's middle is the button, not the zoom pill over it.
        expect(await guest.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.closest("button")?.textContent ?? "", { x: box.x + box.width / 2, y: box.y + box.height / 2 })).toContain(signIn);
        await guest.screenshot({ path: `/tmp/i57-share-${lang}-${width}.png` });
      }
    }
  });

  it("draws a DXF attached to a request for quotation in the supplier's viewer, and Escape closes the innermost thing first", async () => {
    const { owner, projectId, sheet } = await dxfSheet("cad-buyer");
    await road.server.sql(`insert into public.markups (sheet_id, project_id, ann_id, kind, payload, visibility, author)
      values ('${sheet.id}', '${projectId}', 'pub', 'rect', '{"geometry":{"type":"rect","points":[{"x":100,"y":100},{"x":400,"y":300}]}}', 'published', '${owner.id}')`);
    const rfqId = (await road.server.sql(`insert into public.rfqs (project_id, number, title, created_by)
      values ('${projectId}', 1, 'Site frame', '${owner.id}') returning id`)).split("\n")[0]!.trim();
    await road.server.sql(`insert into public.rfq_suppliers (rfq_id, project_id, name, contact_email) values ('${rfqId}', '${projectId}', 'Hanbit', 'sales@hanbit.example')`);
    await road.server.sql(`insert into public.rfq_attachments (rfq_id, sheet_id, project_id) values ('${rfqId}', '${sheet.id}', '${projectId}')`);
    await road.server.sql(`update public.rfqs set status = 'sent' where id = '${rfqId}'`);
    const { data, error } = await owner.client.rpc("create_external_token", { p_target_kind: "rfq", p_target_id: rfqId, p_scope: "quote", p_email: "sales@hanbit.example" });
    if (error) throw new Error(error.message);

    const supplier = await road.visitor(`/quote/${(data as { token: string }).token}`, "login");
    await supplier.getByRole("button", { name: "View drawing" }).click();
    const viewer = supplier.getByRole("dialog", { name: /site/ });
    await viewer.locator("canvas[data-editor-canvas]").waitFor({ timeout: 60_000 });
    await viewer.getByText("1 markup").first().waitFor();
    await expect.poll(() => inkOf(supplier), { timeout: 60_000 }).toBeGreaterThan(500);
    await expectReaderChrome(supplier);
    await supplier.screenshot({ path: "/tmp/i57-quote-en-1600.png" });

    // Select the published markup, then Escape: the selection goes, the viewer stays.
    await supplier.keyboard.press("Control+a");
    await supplier.getByText("1 selected").first().waitFor();
    await supplier.keyboard.press("Escape");
    await expect.poll(() => supplier.getByText("1 selected").count()).toBe(0);
    await viewer.locator("canvas[data-editor-canvas]").waitFor();
    await supplier.keyboard.press("Escape");
    await viewer.waitFor({ state: "detached" });
  });
});
