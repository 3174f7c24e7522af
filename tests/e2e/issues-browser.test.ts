import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import react from "@vitejs/plugin-react";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  clientSettingsOf,
  createProject,
  PASSWORD,
  repo,
  samplePdf,
  signUp,
  startAppRoad,
  uploadDrawing,
  type AppRoad,
} from "../support/app-road";

// Punch-list issues in real Chromium against the real server: the editor's issue panel on
// a host page of its own (pin, form, photos, workflow with a refused step), the project's
// issues tab (filters, stamp catalogue, register CSV read back) and the home work list.

const dist = resolve(repo, process.env.NORVANE_ISSUES_WEB_DIST ?? "build/web-issues");
const panelFolder = "e2e-issues-panel";
let road: AppRoad;

beforeAll(async () => {
  road = await startAppRoad(dist, (server) => [
    {
      configFile: false,
      logLevel: "error",
      root: resolve(import.meta.dirname, "issues-panel-page"),
      base: `/${panelFolder}/`,
      plugins: [react()],
      define: { __NORVANE_SETTINGS__: JSON.stringify(clientSettingsOf(server)) },
      build: { outDir: join(dist, panelFolder), emptyOutDir: true, target: "es2022" },
    },
  ]);
});

afterAll(async () => {
  await road?.stop();
});

/** A picture made by the page itself: a JPEG, or a PNG that is transparent but for a square. */
async function picture(page: Page, type: "image/jpeg" | "image/png", width: number, height: number): Promise<Buffer> {
  const base64 = await page.evaluate(
    async ({ type, width, height }) => {
      const canvas = new OffscreenCanvas(width, height);
      const context = canvas.getContext("2d")!;
      if (type === "image/jpeg") {
        context.fillStyle = "#48a";
        context.fillRect(0, 0, width, height);
      }
      context.fillStyle = "#c00";
      context.fillRect(width / 4, height / 4, width / 2, height / 2);
      const bytes = new Uint8Array(await (await canvas.convertToBlob({ type })).arrayBuffer());
      let text = "";
      for (const byte of bytes) text += String.fromCharCode(byte);
      return btoa(text);
    },
    { type, width, height },
  );
  return Buffer.from(base64, "base64");
}

describe("punch-list issues in Chromium", () => {
  const email = `issues-${Date.now()}@example.com`;
  const title = 'Crack at column "C3", east';
  let page: Page;
  let projectPath = "";
  let projectId = "";

  const owner = async () => {
    const client = road.server.client();
    await client.auth.signInWithPassword({ email, password: PASSWORD });
    return client;
  };

  it("creates an issue with photos in the panel, walks its statuses and shows a refused step", async () => {
    page = await road.visitor("/", "signup");
    await signUp(page, email);
    projectPath = await createProject(page, "Issue tower");
    projectId = projectPath.split("/")[2]!;
    await uploadDrawing(page, "A-101.pdf", await samplePdf());
    const client = await owner();
    const sheet = (await client.from("sheets").select("id").eq("project_id", projectId).single()).data!;

    await page.goto(`${road.server.webOrigin}/${panelFolder}/index.html?project=${projectId}&sheet=${sheet.id}&sheetNo=A-101`);
    await page.waitForFunction(() => document.title === "ready");
    await page.getByText("No inspection items on this drawing.").waitFor();
    await page.evaluate(() => (window as unknown as { __nvPanel: { placePin: (p: unknown) => void } }).__nvPanel.placePin({ page: 0, x: 120, y: 80 }));
    await page.getByLabel("Title").fill(title);
    await page.getByLabel("Title").press("Control+Enter");
    const row = page.getByRole("option").filter({ hasText: title });
    await row.waitFor();
    await row.press("Enter");

    await page.getByRole("combobox", { name: "Assignee" }).selectOption({ label: "Road A" });
    await page.getByText("Assignee changed").or(page.getByRole("alert")).first().waitFor();
    expect(await page.getByRole("alert").allInnerTexts()).toEqual([]);

    const measurements = page.getByRole("textbox", { name: "Measurements" });
    await measurements.fill("width=0.3mm, length = 1.2m, no value");
    await page.getByRole("textbox", { name: "Cost impact (KRW)" }).fill("1,500,000");
    await page.getByRole("textbox", { name: "Cost impact (KRW)" }).blur();
    const impact = async () =>
      (await client.from("issues").select("measurements, cost_impact").eq("project_id", projectId).single()).data;
    await expect.poll(impact).toEqual({ measurements: { width: "0.3mm", length: "1.2m" }, cost_impact: 1500000 });

    const jpeg = await picture(page, "image/jpeg", 4000, 3000);
    const png = await picture(page, "image/png", 2000, 1000);
    await page.locator('input[type="file"]').setInputFiles([
      { name: "site.jpg", mimeType: "image/jpeg", buffer: jpeg },
      { name: "clear.png", mimeType: "image/png", buffer: png },
    ]);
    await page.getByRole("heading", { name: "2 photos · before 0 · after 0" }).waitFor({ timeout: 60_000 });
    const photos = (await client.from("issue_photos").select("storage_path, inline_path, width, height").order("created_at")).data!;
    expect(photos).toEqual([
      expect.objectContaining({ width: 1600, height: 1200, inline_path: expect.stringMatching(/_inline\.jpg$/) }),
      expect.objectContaining({ width: 1600, height: 800, inline_path: expect.stringMatching(/_inline\.jpg$/) }),
    ]);
    expect(photos[0]!.storage_path).toMatch(new RegExp(`^${projectId}/issue_[0-9a-f-]{36}__[0-9a-f-]{36}\\.jpg$`));

    const status = page.locator(".iss-section").filter({ has: page.getByRole("heading", { name: "Status" }) });
    await status.getByRole("button", { name: "Start correction" }).click();
    await status.getByText("Correcting").waitFor();
    await status.getByRole("button", { name: "Request re-inspection" }).click();
    await status.getByText("Re-inspection requested", { exact: true }).waitFor();
    await status.getByRole("button", { name: "Re-inspection failed" }).click();
    await status.getByText("Re-inspection round 1").waitFor();
    await page.getByText("Re-inspection failed (round 1)").waitFor();

    // Someone else moves it on; this page still offers the old step and is refused.
    const issue = (await client.from("issues").select("id").eq("project_id", projectId).single()).data!;
    expect((await client.rpc("set_issue_status", { p_id: issue.id, p_status: "inProgress", p_expected: "open" })).error).toBeNull();
    await status.getByRole("button", { name: "Start correction" }).click();
    await page.getByRole("alert").filter({ hasText: "The inspection status has already changed. Refresh and try again." }).waitFor();
  });

  it("lists the issue in the tab, filters it, adds a stamp and exports the register as shown", async () => {
    await page.goto(`${road.server.webOrigin}${projectPath}/issues`);
    const table = page.locator("table.iss-table");
    const row = table.locator("tbody tr").filter({ hasText: title });
    await row.waitFor();
    await expect.poll(() => row.locator("td").allInnerTexts()).toEqual(
      expect.arrayContaining(["#1", "A-101", "—", "Normal"]),
    );

    await page.getByRole("combobox", { name: "Status" }).selectOption("closed");
    await page.getByText("No inspection items match the filters.").waitFor();
    await page.getByText("0 of 1").waitFor();
    await page.getByRole("button", { name: "Clear filters" }).click();
    await row.waitFor();

    await page.getByRole("button", { name: "Manage types" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("Code").fill("c r");
    await dialog.getByLabel("Name").fill("Crack");
    await dialog.getByLabel("Name").press("Enter");
    await dialog.getByText("CR", { exact: true }).waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("combobox", { name: "Type" }).waitFor();

    const download = page.waitForEvent("download");
    await page.getByRole("button", { name: "Export CSV" }).click();
    const file = await download;
    expect(file.suggestedFilename()).toMatch(/^검측목록_\d{8}\.csv$/);
    const text = readFileSync((await file.path())!, "utf8");
    expect(text.startsWith("\uFEFF")).toBe(true);
    const [header, line, ...rest] = text.slice(1).split("\r\n");
    expect(rest).toEqual([]);
    expect(header).toBe("#,Drawing,Title,Status,Priority,Severity,Assignee,Due,Created by,Created,Description");
    const cells = await row.locator("td").allInnerTexts();
    const assignee = cells[6]!;
    expect(line).toBe(`1,A-101,"Crack at column ""C3"", east",Correcting,Normal,—,${assignee},,${assignee},${cells[8]},`);

    // At 720 px the table stacks into labelled cards with a sort select.
    await page.setViewportSize({ width: 700, height: 900 });
    expect(await table.locator("thead").isVisible()).toBe(false);
    await page.getByRole("combobox", { name: "Sort" }).selectOption("due");
    await row.waitFor();
    await page.setViewportSize({ width: 1280, height: 900 });

    // A spreadsheet program reads it as one table of the same cells.
    if (existsSync("/usr/bin/soffice")) {
      const out = mkdtempSync(join(tmpdir(), "nv-soffice-"));
      try {
        copyFileSync((await file.path())!, join(out, "register.csv"));
        execFileSync("soffice", ["--headless", `-env:UserInstallation=file://${out}/profile`, "--infilter=CSV:44,34,76", "--convert-to", "html", "--outdir", out, join(out, "register.csv")], { timeout: 90_000 });
        const html = readFileSync(join(out, "register.html"), "utf8");
        expect(html).toContain("Crack at column &quot;C3&quot;, east");
        expect(html).toContain("A-101");
      } finally {
        rmSync(out, { recursive: true, force: true });
      }
    }
  });

  it("shows the assigned issue in my work on the home dashboard and opens its project", async () => {
    await page.locator(".pj-head").getByRole("button").first().click();
    await page.getByRole("heading", { name: "Projects", exact: true }).waitFor();
    const myWork = page.getByRole("region", { name: "My work" });
    await myWork.getByText(title).waitFor();
    await myWork.getByText("1 assigned item").waitFor();
    await myWork.getByRole("row").filter({ hasText: "#1" }).click();
    await page.waitForURL((url) => url.pathname.startsWith(projectPath));
  });

  const openIssueInPanel = async (members: object[]) => {
    const client = await owner();
    const sheet = (await client.from("sheets").select("id").eq("project_id", projectId).single()).data!;
    const list = encodeURIComponent(JSON.stringify(members));
    await page.goto(`${road.server.webOrigin}/${panelFolder}/index.html?project=${projectId}&sheet=${sheet.id}&sheetNo=A-101&members=${list}`);
    await page.waitForFunction(() => document.title === "ready");
    await page.getByRole("option").filter({ hasText: title }).press("Enter");
    return client;
  };

  it("mentions another member in a comment through the composer; the chip is there after a reload", async () => {
    const peerEmail = `issues-b-${Date.now()}@example.com`;
    const { data } = await road.server.client().auth.signUp({ email: peerEmail, password: PASSWORD, options: { data: { name: "Road B" } } });
    const peerId = data.user!.id;
    await road.server.sql(`insert into public.project_members (project_id, user_id, role, status) values ('${projectId}', '${peerId}', 'editor', 'active')`);
    const members = [{ id: peerId, name: "Road B", email: peerEmail }];
    const client = await openIssueInPanel(members);

    const composer = page.getByRole("textbox", { name: "Write a comment (Ctrl+Enter sends)" });
    await composer.click();
    await page.keyboard.type("Please check @road");
    // The writer is never offered; the other member is.
    const offered = page.getByRole("listbox", { name: "Members to mention" }).getByRole("option");
    await expect.poll(() => offered.allInnerTexts()).toEqual([expect.stringContaining("@Road B")]);
    await page.keyboard.press("Enter");
    await page.keyboard.type("today");
    await page.keyboard.press("Control+Enter");
    const bodies = async () => (await client.from("issue_comments").select("body").eq("project_id", projectId)).data;
    await expect.poll(bodies).toEqual([{ body: `Please check @[Road B](${peerId}) today` }]);

    await openIssueInPanel(members);
    const chip = page.locator(".cm-comment .mn-chip");
    await chip.waitFor();
    expect([await chip.innerText(), await chip.getAttribute("title")]).toEqual(["@Road B", peerEmail]);
  });

  it("issues a guest link from the issue detail that opens the issue, and cancels it", async () => {
    const client = await openIssueInPanel([]);
    const share = page.locator(".gst-share");
    await share.getByRole("button", { name: "Create link" }).click();
    const field = share.getByRole("textbox", { name: "Guest links" });
    await field.waitFor();
    const link = await field.inputValue();
    expect(link).toMatch(new RegExp(`^${road.server.webOrigin}/external/[A-Za-z0-9_-]{43}$`));
    const row = share.locator(".gst-share__row");
    await row.getByText("Active", { exact: true }).waitFor();
    await row.getByText("Can report the result").waitFor();

    const guest = await road.visitor(new URL(link).pathname, "login");
    await guest.getByText(title).first().waitFor();

    await row.getByRole("button", { name: "Cancel link" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Cancel link" }).click();
    await row.getByText("Cancelled", { exact: true }).waitFor();
    expect(await row.getByRole("button", { name: "Cancel link" }).count()).toBe(0);
    const tokens = (await client.from("external_tokens").select("target_kind, scope, revoked_at").eq("project_id", projectId)).data;
    expect(tokens).toEqual([{ target_kind: "issue", scope: "respond", revoked_at: expect.any(String) }]);
    await guest.reload();
    await guest.getByText("This link is invalid or has expired.").waitFor();
  });
});
