import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator } from "playwright-core";
import { createProject, drawRectangle, logIn, PASSWORD as password, repo, samplePdf, signUp, startAppRoad, UUID, type AppRoad } from "../support/app-road";

// The product end to end in real Chromium against the real server, whose web origin serves
// a build made with that server's settings: sign up, create a project, upload a drawing,
// open it, draw, save, reload and find the markup; a second user sees nothing of it; the
// editor's autosave, undo, leaving, a failed save, a closed tab and the live session through
// the router.

const dist = resolve(repo, process.env.NORVANE_ROUTER_WEB_DIST ?? "build/web-router");

let road: AppRoad;
let server: AppRoad["server"];

beforeAll(async () => {
  road = await startAppRoad(dist);
  server = road.server;
});

afterAll(async () => {
  await road?.stop();
});

const visitor = (path: string, authMode: "login" | "signup") => road.visitor(path, authMode);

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
    projectPath = await createProject(page, "Main road tower");

    // A tab group's menu opens above the bar, so a real pointer reaches its items where they show.
    const clickAt = async (target: Locator) => {
      const box = (await target.boundingBox())!;
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    };
    // The last group is the admin one; its button then names the child tab chosen from it.
    for (const [item, path] of [["Members", "members"], ["Settings", "settings"]] as const) {
      await clickAt(page.locator(".pj-tabs [aria-haspopup=menu]").last());
      await clickAt(page.getByRole("menuitem", { name: item }));
      await page.waitForURL(new RegExp(`${projectPath}/${path}$`));
    }
    await page.getByRole("tab", { name: /Drawings/ }).click();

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
    await page.getByText("0 markups").first().waitFor();
    await drawRectangle(page);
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

  // The editor's saves through the router's callbacks: autosave, undo, leaving, failures.
  const liveRows = async () =>
    (await server.sql(`select count(*) from public.markups where sheet_id = '${sheetPath.split("/").pop()}' and deleted_at is null`)).trim();
  const openSheetAs = async (email: string) => {
    const page = await visitor(sheetPath, "login");
    await logIn(page, email);
    await page.waitForURL((url) => url.pathname === sheetPath, { timeout: 30_000 });
    await page.locator("canvas[data-editor-canvas]").waitFor();
    return page;
  };

  it("autosaves a new markup, soft-deletes it on undo, and saves an edit made just before leaving the editor", async () => {
    const page = await openSheetAs(emailA);
    await page.getByText("1 markup").first().waitFor();
    await drawRectangle(page, 0.6, 0.7);
    await expect.poll(liveRows, { timeout: 30_000 }).toBe("2");
    await page.keyboard.press("Control+z");
    await expect.poll(liveRows, { timeout: 30_000 }).toBe("1");
    const sheetId = sheetPath.split("/").pop();
    expect((await server.sql(`select count(*) from public.markups where sheet_id = '${sheetId}' and deleted_at is not null`)).trim()).toBe("1");

    // Leaving unmounts the editor before its autosave is due: the flush finishes without it.
    await drawRectangle(page, 0.62, 0.72);
    await page.waitForTimeout(200);
    await page.locator("button.sh-crumb", { hasText: "Projects" }).click();
    await expect.poll(liveRows, { timeout: 30_000 }).toBe("2");
  });

  it("shows a failed save, keeps the edit, and saves it when the user retries", async () => {
    const page = await openSheetAs(emailA);
    await page.getByText("2 markups").first().waitFor();
    await page.route(/\/rest\/v1\/markups/, (route) => (route.request().method() === "GET" ? route.continue() : route.abort()));
    await drawRectangle(page, 0.1, 0.2);
    const retry = page.getByRole("button", { name: "Save failed · Retry" });
    await retry.waitFor({ timeout: 30_000 });
    expect(await liveRows()).toBe("2");
    await page.getByText("3 markups").first().waitFor();
    await page.unroute(/\/rest\/v1\/markups/);
    await retry.click();
    await expect.poll(liveRows, { timeout: 30_000 }).toBe("3");
  });

  it("keeps an edit made just before the tab closes and saves it when the sheet next opens", async () => {
    const page = await openSheetAs(emailA);
    await page.getByText("3 markups").first().waitFor();
    // The save is still on its way when the tab goes: the server never gets it from this page.
    await page.route(/\/rest\/v1\/markups/, (route) => (route.request().method() === "GET" ? route.continue() : new Promise<void>(() => undefined)));
    await drawRectangle(page, 0.12, 0.22);
    await page.waitForTimeout(200);
    const context = page.context();
    const closed = new Promise((done) => page.once("close", done));
    await page.close({ runBeforeUnload: true });
    await closed;
    expect(await liveRows()).toBe("3");

    const reopened = await context.newPage();
    await reopened.goto(server.webOrigin + sheetPath);
    const email = reopened.getByRole("textbox", { name: "Email" });
    await email.or(reopened.locator("canvas[data-editor-canvas]")).first().waitFor({ timeout: 30_000 });
    if (await email.isVisible()) await logIn(reopened, emailA);
    await reopened.getByText("4 markups").first().waitFor({ timeout: 30_000 });
    expect(await liveRows()).toBe("4");
  });

  it("shares A's new markup live with a member in the session and never saves it as the member's", async () => {
    const sheetId = sheetPath.split("/").pop();
    const projectId = projectPath.split("/")[2]!;
    await server.sql(
      `insert into public.project_members (project_id, user_id, role) select '${projectId}', id, 'editor' from auth.users where email = '${emailB}'`,
    );
    // A member sees what A's sessions shared (A's live saves have shared every markup so far).
    const shared = async () =>
      Number(await server.sql(`select count(*) from public.markups where sheet_id = '${sheetId}' and deleted_at is null and visibility = 'published'`));
    const markups = (n: number) => `${n} markup${n === 1 ? "" : "s"}`;
    const before = await shared();
    const member = await openSheetAs(emailB);
    await member.getByText(markups(before)).first().waitFor();
    const author = await openSheetAs(emailA);
    await member.getByText("Collaborating · 2 online").first().waitFor({ timeout: 30_000 });
    await drawRectangle(author, 0.3, 0.4);
    await member.getByText(markups(before + 1)).first().waitFor({ timeout: 30_000 });
    await expect.poll(shared, { timeout: 30_000 }).toBe(before + 1);
    await member.waitForTimeout(1500); // past the member's autosave delay
    const byMember = await server.sql(
      `select count(*) from public.markups m join auth.users u on u.id = m.author where m.sheet_id = '${sheetId}' and u.email = '${emailB}'`,
    );
    expect(byMember.trim()).toBe("0");
  });

  it("takes a signed-out deep link to the sheet after sign-in", async () => {
    const page = await visitor(sheetPath, "login");
    await page.getByRole("textbox", { name: "Email" }).waitFor();
    await logIn(page, emailA);
    await page.waitForURL((url) => url.pathname === sheetPath, { timeout: 30_000 });
  });

  // The roads above load PDFium's WebAssembly, the thumbnail worker, storage and realtime.
  it("ran all of it under the web origin's content-security policy", () => {
    expect(road.policyViolations()).toEqual([]);
  });
});
