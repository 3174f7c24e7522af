import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { createProject, logIn, repo, signUp, startAppRoad, type AppRoad } from "../support/app-road";

// Accounts and the operators' console through the router in real Chromium: a member is kept
// out of the console, saves a name and is asked before leaving unsaved settings; an operator
// creates a company, thinks better of a switch-off, and switches field surveys on for the
// member, whose project then shows its field-survey tab.

const dist = resolve(repo, process.env.NORVANE_ROUTER_WEB_DIST ?? "build/web-router");

let road: AppRoad;

beforeAll(async () => {
  road = await startAppRoad(dist);
});

afterAll(async () => {
  await road?.stop();
});

/** The backend calls a page makes from now on, by path after "/rest/v1/". */
function backendCalls(page: Page): string[] {
  const calls: string[] = [];
  page.on("request", (request) => {
    const path = new URL(request.url()).pathname;
    if (path.startsWith("/rest/v1/")) calls.push(path.slice("/rest/v1/".length));
  });
  return calls;
}

const fieldGroupItems = async (page: Page): Promise<string[]> => {
  await page.locator(".pj-tabs [aria-haspopup=menu]", { hasText: "Field" }).click();
  const items = page.getByRole("menuitem");
  await items.first().waitFor();
  const names = await items.allTextContents();
  await page.keyboard.press("Escape");
  await page.getByRole("menu").waitFor({ state: "detached" });
  return names;
};

describe("accounts and the operators' console in Chromium", () => {
  const stamp = Date.now();
  const member = `console-member-${stamp}@example.com`;
  const operator = `console-operator-${stamp}@example.com`;
  let projectPath = "";

  it("keeps a member out of the console, shows a saved name in the app bar and asks before leaving unsaved settings", async () => {
    const page = await road.visitor("/", "signup");
    await signUp(page, member);
    await page.getByRole("heading", { name: "Projects", exact: true }).waitFor();
    projectPath = await createProject(page, "Console road site");
    expect(await fieldGroupItems(page)).not.toContain("Field survey");

    const calls = backendCalls(page);
    await page.goto(road.server.webOrigin + "/admin");
    await page.getByText("No access").waitFor();
    await expect.poll(() => calls.includes("rpc/am_i_app_admin")).toBe(true);
    expect(calls.filter((c) => /^rpc\/admin_|^(dev_queue|dev_decisions|deploy_log|triage_runs|marketing_tasks|error_logs)\b/.test(c))).toEqual([]);

    await page.goto(road.server.webOrigin + "/profile");
    const name = page.getByRole("textbox", { name: "Name", exact: true });
    await name.fill("Road Kim");
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await page.getByRole("banner").getByRole("button", { name: "Account" }).click();
    await page.getByRole("menu").getByText("Road Kim", { exact: true }).waitFor();
    await page.keyboard.press("Escape");

    await page.goto(road.server.webOrigin + `${projectPath}/settings`);
    const site = page.getByRole("textbox", { name: "Site", exact: true });
    await site.click();
    await site.fill("Sejong block 3");
    const asked = page.waitForEvent("dialog");
    await page.close({ runBeforeUnload: true });
    const dialog = await asked;
    expect(dialog.type()).toBe("beforeunload");
    await dialog.dismiss();
    expect(page.isClosed()).toBe(false);
  });

  it("lets an operator create a company, cancel a switch-off, and switch field surveys on for the member's project", async () => {
    const page = await road.visitor("/", "signup");
    await signUp(page, operator);
    await page.getByRole("heading", { name: "Projects", exact: true }).waitFor();
    await road.server.sql(`insert into public.app_admins (user_id) select id from auth.users where email = '${operator}'`);

    await page.goto(road.server.webOrigin + "/admin");
    await page.getByRole("tab", { name: /Companies/ }).click();
    await page.getByRole("button", { name: "Create a company" }).click();
    await page.getByRole("textbox", { name: "Company name", exact: true }).fill("Road Builders");
    await page.getByRole("textbox", { name: "Owner's e-mail", exact: true }).fill(member);
    await page.getByRole("button", { name: "Create", exact: true }).click();
    await page.getByRole("dialog", { name: "Road Builders" }).getByText(member).waitFor();
    await page.getByRole("dialog", { name: "Road Builders" }).getByRole("button", { name: "Close" }).first().click();

    const toggle = page.getByRole("switch", { name: "Field damage survey Road Builders" });
    await toggle.click();
    await expect.poll(() => toggle.getAttribute("aria-checked")).toBe("true");
    await expect.poll(async () => (await toggle.isDisabled()) === false).toBe(true);
    const calls = backendCalls(page);
    await toggle.click();
    const confirm = page.getByRole("dialog", { name: "Switch off field damage surveys?" });
    await confirm.getByRole("button", { name: "Cancel" }).click();
    await confirm.waitFor({ state: "detached" });
    expect(await toggle.getAttribute("aria-checked")).toBe("true");
    expect(calls.filter((c) => c.startsWith("rpc/admin_set_org_feature"))).toEqual([]);

    await page.getByRole("tab", { name: /Members/ }).click();
    await page.getByRole("row").filter({ hasText: member }).getByRole("button", { name: /Edit/ }).click();
    const survey = page.getByRole("dialog").getByRole("switch", { name: "Field survey" });
    await survey.click();
    await expect.poll(() => survey.getAttribute("aria-checked")).toBe("true");

    const memberPage = await road.visitor(projectPath + "/sheets", "login");
    await logIn(memberPage, member);
    await expect.poll(() => fieldGroupItems(memberPage), { timeout: 30_000 }).toContain("Field survey");
  });
});
