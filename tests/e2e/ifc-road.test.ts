import { resolve } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createMarkupService } from "../../web/markups/service/markupService";
import { newMarkup } from "../../web/markups/markup";
import { fetchPut, uploadSheetVersion } from "../../web/projects/service";
import { fileOf } from "../contract/projects-fixture";
import { logIn, person as signedUp, repo, startAppRoad, type AppRoad } from "../support/app-road";
import { GUIDS, ifcBuilding } from "../support/ifc-building";

// An IFC sheet through the router in Chromium (WebGL by its software renderer): the model is
// drawn, a click in placing mode pins the wall under it, the pin is saved as the user's own
// and is there again after a reload, another member's published pin is left theirs, and a
// pin whose save failed says so until it is saved again.

const dist = resolve(repo, process.env.NORVANE_IFC_WEB_DIST ?? "build/web-ifc-road");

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

/** How many distinct colours a sample of the 3D canvas's pixels has. */
async function canvasColours(page: Page): Promise<number> {
  const png = await page.locator("[data-state='ready'] canvas").screenshot();
  return page.evaluate(async (base64) => {
    const image = new Image();
    image.src = `data:image/png;base64,${base64}`;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d")!;
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const colours = new Set<number>();
    for (let i = 0; i < data.length; i += 4 * 7) colours.add((data[i]! << 16) | (data[i + 1]! << 8) | data[i + 2]!);
    return colours.size;
  }, png.toString("base64"));
}

describe("IFC sheets in Chromium", () => {
  it("draws the model, pins a wall, keeps the pin over a reload and leaves another member's pin theirs", async () => {
    const a = await person("ifc-a");
    const b = await person("ifc-b");
    const { data: project, error } = await a.client.from("projects").insert({ name: "IFC tower" }).select("id").single();
    if (error) throw new Error(error.message);
    const projectId = (project as { id: string }).id;
    await road.server.sql(`insert into public.project_members (project_id, user_id, role, status) values ('${projectId}', '${b.id}', 'editor', 'active')`);
    const sheet = await uploadSheetVersion(a.client, projectId, fileOf(new TextEncoder().encode(ifcBuilding()), "tower.ifc", "application/octet-stream"), { sheetNo: "S-100" }, undefined, {
      put: fetchPut,
      ensureThumbnail: () => {},
    });
    const modelId = `sheet-${sheet.id}`;
    const theirs = newMarkup({
      type: "pin3d", source: "user", status: "active", pageIndex: 0, geometry: { type: "point", points: [] }, style: {}, label: "B's note", anchorSpace: "3d",
      anchor3d: { ifcGuid: GUIDS.column, modelId, world: { x: 5, y: 1.5, z: -4 }, viewpoint: { projection: "Perspective", position: { x: 12, y: 8, z: 10 }, direction: { x: -0.6, y: -0.4, z: -0.7 }, up: { x: 0, y: 1, z: 0 }, fov: 50 } },
    });
    const service = createMarkupService(b.client);
    const saved = await service.persistMarkups(sheet.id, projectId, [theirs], b.id);
    await service.publishMarkups(saved.upsertedIds, true);

    const page = await road.visitor(`/projects/${projectId}/sheets/${sheet.id}`, "login");
    await logIn(page, a.email);
    await page.locator("[data-state='ready']").waitFor({ timeout: 120_000 });
    await page.locator(`[data-pin-id='${theirs.id}']`).waitFor({ state: "attached" });
    await expect.poll(() => canvasColours(page), { timeout: 30_000 }).toBeGreaterThan(8);

    await page.getByRole("button", { name: "Add pin (1)" }).click();
    await page.getByRole("button", { name: "Placing pin… (click a surface)" }).waitFor();
    const box = (await page.locator("[data-state='ready'] canvas").boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.getByRole("button", { name: "Placing pin… (click a surface)" }).click();
    await page.getByRole("button", { name: "Add pin (2)" }).waitFor();

    const rows = () =>
      road.server.sql(
        `select author = '${b.id}' as b, payload->'anchor3d'->>'ifcGuid', payload->>'label' from public.markups where sheet_id = '${sheet.id}' and deleted_at is null order by created_at`,
      );
    await expect.poll(rows, { timeout: 30_000 }).toBe(`t\t${GUIDS.column}\tB's note\nf\t${GUIDS.wall(2, "S")}\tNote`);

    await page.reload();
    await page.locator("[data-state='ready']").waitFor({ timeout: 120_000 });
    await page.getByRole("button", { name: "Add pin (2)" }).waitFor();
    await expect.poll(() => page.locator("[data-pin-id]").count()).toBe(2);

    // A save the backend never gets leaves the pin shown as unsaved until it is saved again.
    const unsaved = page.getByRole("status").filter({ hasText: "A pin was not saved. Click to save it again." });
    await page.route("**/rest/v1/markups**", (route) => route.abort());
    await page.getByRole("button", { name: "Add pin (2)" }).click();
    // Beside the first pin's marker, whose click would fly to its viewpoint instead.
    await page.mouse.click(box.x + box.width / 2 - 60, box.y + box.height / 2);
    await unsaved.waitFor();
    await page.unroute("**/rest/v1/markups**");
    await unsaved.click();
    await unsaved.waitFor({ state: "detached" });
    const count = () => road.server.sql(`select count(*) from public.markups where sheet_id = '${sheet.id}' and deleted_at is null`);
    await expect.poll(count, { timeout: 30_000 }).toBe("3");
  });
});
