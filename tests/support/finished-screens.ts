// The dialogs and screens built last, each opened the way a user opens it, in either language:
// a small site seeded through the API, a signed-in page, and one opener per screen that
// answers the element holding the screen. Shared by the screen checks in Chromium
// (tests/e2e/finished-screens.test.ts) and the screenshots of scripts/render-screen-checks.
import type { Locator, Page } from "playwright-core";
import { dictionaryFor, type Dictionary } from "../../web/text/dictionary";
import type { Lang } from "../../web/text/language";
import { translatorFor, type Translator } from "../../web/text/translator";
import { FIXTURE_PASSWORD, createProject, createSheet, signedUp, type MarkupPerson } from "../contract/markups-fixture";
import { samplePdf, uploadDrawing, type AppRoad } from "./app-road";

export interface Site {
  owner: MarkupPerson;
  projectId: string;
  projectPath: string;
  sheetId: string;
  /** A sheet with its drawing file. */
  drawingId: string;
  /** A submitted daily log's date. */
  submittedLogDate: string;
}

async function must<T>(answer: PromiseLike<{ data: T; error: { message: string } | null }>): Promise<T> {
  const { data, error } = await answer;
  if (error) throw new Error(error.message);
  return data;
}

export async function seedSite(road: AppRoad): Promise<Site> {
  const owner = await signedUp(road.server, "owner");
  const projectId = await createProject(owner, [], road.server);
  await road.server.sql(`update public.projects set name = '판교 업무시설 신축공사' where id = '${projectId}'`);
  const sheetId = await createSheet(owner, projectId, "A-101");
  const client = owner.client;
  const submittedLogDate = "2026-03-02";
  const log = await must(
    client
      .from("daily_logs")
      .insert({ project_id: projectId, log_date: submittedLogDate, weather: "맑음", body: { workforce: [{ trade: "철근공", count: 12 }], workToday: "기초 타설" } })
      .select("id")
      .single(),
  );
  await must(client.from("daily_logs").update({ status: "submitted" }).eq("id", (log as { id: string }).id));
  await must(
    client.from("inspection_logs").insert({
      project_id: projectId,
      inspection_date: "2026-03-03",
      inspection_type: "안전점검",
      body: { items: [{ category: "추락", item: "안전난간 설치", result: "unchecked", note: "" }] },
    }),
  );
  await must(client.from("meetings").insert({ project_id: projectId, title: "주간 공정회의", held_at: "2026-03-04", body: "1. 기초 타설 일정 확인" }));
  await must(client.from("project_tags").insert({ project_id: projectId, name: "구조", color: "#2563eb" }));
  // An organisation the owner runs, so the template studio opens for them.
  await must(client.rpc("create_org", { p_name: "판교 건설" }));
  const site = { owner, projectId, projectPath: `/projects/${projectId}`, sheetId, drawingId: "", submittedLogDate };
  // A drawing with its file, uploaded as a user does, for the editor.
  const page = await ownerPage(road, site, "en");
  await page.goto(road.server.webOrigin + site.projectPath + "/sheets");
  await uploadDrawing(page, "A-201 2층 평면도.pdf", await samplePdf());
  await road.closeVisitors();
  site.drawingId = (await road.server.sql(`select id from public.sheets where project_id = '${projectId}' and storage_path is not null limit 1`)).trim();
  return site;
}

/** A page signed in as the site's owner, in `lang`. */
export async function ownerPage(road: AppRoad, site: Site, lang: Lang): Promise<Page> {
  const page = await road.visitor("/", "login", { lang });
  const t = translatorFor(lang);
  await page.getByRole("textbox", { name: t("a_email") }).fill(site.owner.email);
  await page.getByLabel(t("a_pw"), { exact: true }).fill(FIXTURE_PASSWORD);
  await page.getByRole("button", { name: t("a_login_btn"), exact: true }).click();
  await page.getByRole("button", { name: t("d_new") }).first().waitFor({ timeout: 60_000 });
  return page;
}

export interface ScreenTexts {
  d: Dictionary;
  t: Translator;
}

export interface FinishedScreen {
  name: string;
  /** Opens the screen on a signed-in page; answers the element that holds it. */
  open(page: Page, site: Site, texts: ScreenTexts, origin: string): Promise<Locator>;
}

const go = async (page: Page, origin: string, path: string) => {
  await page.goto(origin + path);
};

const dialog = (page: Page) => page.getByRole("dialog").last();

/** What the site's seed wrote: user data, shown as typed in either language. */
export const SEEDED_WORDS = [
  "판교 업무시설 신축공사", "판교 건설", "주간 공정회의", "1. 기초 타설 일정 확인", "맑음", "철근공", "기초 타설", "구조", "안전점검",
  "추락", "안전난간 설치", "A-201 2층 평면도.pdf", "A-201 2층 평면도", "한국어",
] as const;

export const FINISHED_SCREENS: readonly FinishedScreen[] = [
  {
    name: "daily-log-new",
    async open(page, site, { d }, origin) {
      await go(page, origin, site.projectPath + "/dailylog");
      await page.getByRole("button", { name: d.dailyLog.newBtn }).click();
      return dialog(page);
    },
  },
  {
    name: "daily-log-submitted",
    async open(page, site, _texts, origin) {
      await go(page, origin, site.projectPath + "/dailylog");
      await page.getByRole("row").filter({ hasText: site.submittedLogDate }).click();
      return dialog(page);
    },
  },
  {
    name: "inspection",
    async open(page, site, _texts, origin) {
      await go(page, origin, site.projectPath + "/inspection");
      await page.getByRole("row").filter({ hasText: "2026-03-03" }).click();
      return dialog(page);
    },
  },
  {
    name: "meeting-new",
    async open(page, site, { d }, origin) {
      await go(page, origin, site.projectPath + "/meeting");
      await page.getByRole("button", { name: d.meeting.newBtn }).click();
      return dialog(page);
    },
  },
  {
    name: "meeting-result",
    async open(page, site, _texts, origin) {
      await go(page, origin, site.projectPath + "/meeting");
      await page.getByRole("button", { name: /주간 공정회의/ }).click();
      return dialog(page);
    },
  },
  {
    name: "report-new",
    async open(page, site, { d }, origin) {
      await go(page, origin, site.projectPath + "/report");
      await page.getByRole("button", { name: d.report.newBtn }).first().click();
      return dialog(page);
    },
  },
  {
    name: "rfi-new",
    async open(page, site, { d }, origin) {
      await go(page, origin, site.projectPath + "/rfi");
      await page.getByRole("button", { name: d.rfi.new }).first().click();
      return dialog(page);
    },
  },
  {
    name: "submittal-new",
    async open(page, site, { d }, origin) {
      await go(page, origin, site.projectPath + "/submittal");
      await page.getByRole("button", { name: d.submittal.new }).first().click();
      return dialog(page);
    },
  },
  {
    name: "tag-manager",
    async open(page, site, { d }, origin) {
      await go(page, origin, site.projectPath + "/sheets");
      await page.getByRole("button", { name: d.tags.manage }).first().click();
      return dialog(page);
    },
  },
  {
    name: "group-manager",
    async open(page, site, { d }, origin) {
      await go(page, origin, site.projectPath + "/members");
      await page.getByRole("button", { name: d.groups.manageBtn }).first().click();
      return dialog(page);
    },
  },
  {
    name: "editor",
    async open(page, site, _texts, origin) {
      await go(page, origin, `${site.projectPath}/sheets/${site.drawingId}`);
      const canvas = page.locator("canvas[data-editor-canvas]");
      await canvas.waitFor({ timeout: 60_000 });
      return canvas;
    },
  },
  {
    name: "templates",
    async open(page, _site, _texts, origin) {
      await go(page, origin, "/templates");
      const main = page.locator("main").first();
      await main.waitFor();
      return main;
    },
  },
  {
    name: "profile",
    async open(page, _site, _texts, origin) {
      await go(page, origin, "/profile/integrations");
      const current = page.locator('[aria-current="page"]').first();
      await current.waitFor();
      return page.locator("body");
    },
  },
  {
    name: "agents",
    async open(page, _site, _texts, origin) {
      await go(page, origin, "/agents");
      const main = page.locator("main").first();
      await main.waitFor();
      return main;
    },
  },
];
