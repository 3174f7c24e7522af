import { resolve } from "node:path";
import type { Page, Request } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createProject, drawRectangle, repo, samplePdf, screensAtWidths, signUp, startAppRoad, uploadDrawing, UUID, type AppRoad } from "../support/app-road";

// Procurement end to end in Chromium against the real server: a material comes from the public
// prices into the catalogue, into a request for quotation that is sent; a supplier quotes once
// through a link in a fresh browser, seeing the attached drawing read-only with its published
// markups only and asking on it; the members compare and award.

const dist = resolve(repo, process.env.NORVANE_PROCUREMENT_WEB_DIST ?? "build/web-procurement-road");
let road: AppRoad;

beforeAll(async () => {
  road = await startAppRoad(dist);
  await road.server.sql(`insert into public.facility_price (prdct_idnt_no, prdct_nm, price, unit, discipline, price_kind)
    values ('F-77', 'Ready-mix concrete 25-24-150', 81000, 'm3', 'civil', 'market')`);
}, 240_000);

afterEach(async () => {
  await road?.closeVisitors();
});

afterAll(async () => {
  await road?.stop();
});

describe("procurement in Chromium", () => {
  it("takes a public price into the catalogue and a request that a supplier quotes and the members award", async () => {
    const page = await road.visitor("/", "signup");
    const buyer = `buyer-${Date.now()}@example.com`;
    await signUp(page, buyer);
    const projectPath = await createProject(page, "Concrete works");
    await uploadDrawing(page, "Slab plan.pdf", await samplePdf());
    const sheetId = (await road.server.sql(`select id from public.sheets where project_id = '${projectPath.split("/").pop()}'`)).trim();
    for (const [ann, visibility] of [["pub", "published"], ["own", "private"]]) {
      await road.server.sql(`insert into public.markups (sheet_id, project_id, ann_id, kind, payload, visibility, author)
        select id, project_id, '${ann}', 'rect', '{"geometry":{"type":"rect","points":[{"x":100,"y":100},{"x":300,"y":250}]}}', '${visibility}',
               (select u.id from auth.users u where u.email = '${buyer}') from public.sheets where id = '${sheetId}'`);
    }

    await page.goto(road.server.webOrigin + "/catalog");
    await page.getByRole("checkbox", { name: "Show public prices" }).check();
    await page.getByRole("searchbox", { name: "Search materials" }).fill("Ready-mix");
    const publicRow = page.getByRole("row", { name: /Ready-mix concrete 25-24-150/ });
    await publicRow.getByRole("button", { name: "Add to catalogue" }).click();
    await page.locator(".cat-tab > .cat-table").getByRole("row", { name: /Ready-mix concrete 25-24-150.*₩81,000/ }).waitFor();

    await page.goto(road.server.webOrigin + projectPath + "/rfq");
    await page.getByRole("button", { name: "New RFQ" }).click();
    const create = page.getByRole("dialog", { name: "New request for quotation" });
    await create.getByLabel("Title", { exact: true }).fill("Slab concrete");
    await create.getByRole("searchbox", { name: "Public price search" }).fill("Ready-mix");
    await create.getByRole("searchbox", { name: "Public price search" }).press("Enter");
    // The wide browser over the create dialog closes on Escape alone, leaving the dialog as it was.
    await create.getByRole("button", { name: "Browse all" }).click();
    const browser = page.getByRole("dialog", { name: "All search results" });
    await browser.getByText("1 of 1").waitFor();
    await browser.getByRole("checkbox", { name: "MAS" }).check();
    await browser.getByText("0 of 1").waitFor();
    await page.keyboard.press("Escape");
    await browser.waitFor({ state: "detached" });
    await expect.poll(() => create.getByLabel("Title", { exact: true }).inputValue()).toBe("Slab concrete");
    await create.getByRole("button", { name: "Add to list" }).click();
    await expect.poll(() => create.getByRole("textbox", { name: "Material" }).inputValue()).toBe("Ready-mix concrete 25-24-150");
    await create.getByRole("spinbutton", { name: "Qty" }).fill("3");
    for (const [name, mail] of [["Hanbit Ready-mix", "sales@hanbit.example"], ["Garam Industry", "quote@garam.example"]]) {
      await create.getByRole("button", { name: "+ Add supplier" }).click();
      await create.getByRole("textbox", { name: "Supplier name" }).last().fill(name!);
      await create.getByRole("textbox", { name: "E-mail" }).last().fill(mail!);
    }
    await create.getByRole("button", { name: "Create RFQ", exact: true }).click();
    await page.getByRole("row", { name: /Slab concrete/ }).click();

    const drawer = page.locator(".rfq-drawer");
    await drawer.getByRole("combobox", { name: "Drawing" }).selectOption(sheetId);
    await drawer.getByRole("button", { name: "Attach", exact: true }).click();
    await drawer.getByText("Every drawing is attached.").waitFor();
    await drawer.getByRole("button", { name: "→ Sent" }).click();
    await drawer.getByText("Supplier quote links").waitFor();
    const hanbit = drawer.locator(".rfq-link-row").filter({ hasText: "Hanbit Ready-mix" });
    await hanbit.getByRole("button", { name: "Create link" }).click();
    const url = await hanbit.getByRole("textbox").inputValue();
    expect(url).toMatch(new RegExp(`^${road.server.webOrigin}/quote/[A-Za-z0-9_-]{43}$`));
    // The members' thread stays open while the supplier asks, and the question arrives by itself.
    await drawer.getByRole("button", { name: "Comments 0" }).click();
    await drawer.getByText("No comments yet.").waitFor();

    const supplier = await road.visitor(new URL(url).pathname, "login");
    await supplier.getByRole("heading", { name: /RFQ #1 · Slab concrete/ }).waitFor();
    await supplier.getByRole("spinbutton", { name: "Ready-mix concrete 25-24-150 Unit price" }).fill("80000");
    await expect.poll(() => supplier.getByTestId("quote-total").textContent()).toBe("240,000");

    await supplier.getByRole("button", { name: "View drawing" }).click();
    const viewer = supplier.getByRole("dialog", { name: /Slab plan/ });
    await viewer.getByText("Shared view · Read-only").first().waitFor({ timeout: 60_000 });
    await viewer.getByText("1 markup").first().waitFor();
    await drawRectangle(supplier);
    await viewer.getByText("Shared view · Read-only").first().waitFor();
    await viewer.getByText("No comments yet. Leave a question here.").waitFor();
    await viewer.getByRole("textbox", { name: "Write a comment" }).fill("Is the pump included?");
    // The AI command bar over the canvas has a Send icon button of its own; the comment's shows its word.
    await viewer.getByRole("button", { name: "Send", exact: true }).filter({ hasText: "Send" }).click();
    await viewer.getByRole("listitem").filter({ hasText: "Is the pump included?" }).getByText("Me (supplier)").waitFor();
    await drawer.locator(".rfq-comment").filter({ hasText: "Is the pump included?" }).getByText("sales@hanbit.example").waitFor({ timeout: 30_000 });
    await drawer.getByRole("button", { name: "Comments 1" }).waitFor();
    // The open thread sits idle: nothing reads its comments again until one arrives.
    const reads: string[] = [];
    const countReads = (request: Request) => void (request.url().includes("/rest/v1/markup_comments") && reads.push(request.url()));
    page.on("request", countReads);
    await page.waitForTimeout(5_000);
    page.off("request", countReads);
    expect(reads).toEqual([]);
    expect(await viewer.getByText("2 markups").count()).toBe(0);
    expect(Number(await road.server.sql(`select count(*) from public.markups where sheet_id = '${sheetId}'`))).toBe(2);
    await viewer.getByRole("button", { name: "Close", exact: true }).click();
    await expect.poll(() => supplier.getByTestId("quote-total").textContent()).toBe("240,000");
    await supplier.getByRole("button", { name: "Submit quote" }).click();
    await supplier.getByRole("heading", { name: "Quote submitted" }).waitFor();
    await supplier.reload();
    await supplier.getByRole("heading", { name: "This link has been used" }).waitFor();

    await page.keyboard.press("Escape");
    await page.getByRole("row", { name: /Slab concrete/ }).click();
    await expect.poll(() => drawer.getByTestId("quote-total-Hanbit Ready-mix").textContent()).toBe("240,000");
    await drawer.getByRole("button", { name: "Award", exact: true }).click();
    await page.getByRole("dialog", { name: "Award" }).getByRole("button", { name: "Award", exact: true }).click();
    await drawer.getByRole("columnheader", { name: "★ Awarded · Hanbit Ready-mix" }).waitFor();
    await drawer.getByRole("button", { name: "→ Closed" }).waitFor();
    // Opened afresh, the drawing's toggle tells the stored count before the thread is opened.
    await page.keyboard.press("Escape");
    await page.getByRole("row", { name: /Slab concrete/ }).click();
    await drawer.getByRole("button", { name: "Comments 1" }).waitFor();
    await screensAtWidths(page, "rfq-drawer-en");
  });

  it("assigns a public price to a material pin and requests a quote for it, landing on the project's RFQ tab", async () => {
    const page = await road.visitor("/", "signup");
    await signUp(page, `pin-${Date.now()}@example.com`);
    const projectPath = await createProject(page, "Pin works");
    await uploadDrawing(page, "Pin plan.pdf", await samplePdf());
    await page.locator("article.pj-sheet-card .pj-sheet-card__thumb").click();
    await page.waitForURL(new RegExp(`${projectPath}/sheets/${UUID}$`));
    await expect.poll(() => page.locator("footer[role=status]").innerText(), { timeout: 60_000 }).toContain("0 markups");

    await page.getByRole("button", { name: /^Material pin/ }).first().click();
    const box = (await page.locator("canvas[data-editor-canvas]").boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    const search = page.getByRole("searchbox", { name: "Search materials" });
    await search.fill("Ready-mix");
    await search.press("Enter");
    await page.getByRole("button", { name: /Ready-mix concrete 25-24-150/ }).click();
    await page.getByRole("heading", { name: /^Material/ }).getByText("Catalogue").waitFor();
    await page.getByRole("button", { name: "Create RFQ", exact: true }).click();

    await page.waitForURL(new RegExp(`${projectPath}/rfq$`));
    await page.getByRole("row", { name: /자재 견적 — Ready-mix concrete 25-24-150/ }).waitFor();
  });
});
