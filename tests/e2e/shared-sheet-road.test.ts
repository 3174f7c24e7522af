import { resolve } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createProject, repo, samplePdf, signUp, startAppRoad, uploadDrawing, type AppRoad } from "../support/app-road";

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
