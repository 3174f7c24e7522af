import { resolve } from "node:path";
import { PDFDocument } from "pdf-lib";
import type { Locator, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createIssue } from "../../web/workflows/issues/service";
import { createRfi } from "../../web/workflows/rfis/service";
import { fetchPut, uploadSheetVersion, type SheetView } from "../../web/projects/service";
import { createSurveyRound, linkSheetsToSurveyRound } from "../../web/survey/rounds";
import { EN_DICTIONARY, fillPlaceholders, KO_DICTIONARY } from "../../web/text";
import auth from "../../web/text/flat/core/a.json";
import fsv from "../../web/text/flat/core/fsv.json";
import { createProject, FIXTURE_PASSWORD, signedUp, type MarkupPerson } from "../contract/markups-fixture";
import { drawRectangle, repo, samplePdf, startAppRoad, type AppRoad } from "../support/app-road";

// The mobile shell ("?mobile") in a phone-sized Chromium against the real server: sign-in and
// its language, offline copies, drawing and saving, a record on an older version, RFI answers
// by role. The project is made through the official client; the phone does the rest.

const dist = resolve(repo, process.env.NORVANE_MOBILE_WEB_DIST ?? "build/web-mobile-road");

let road: AppRoad;
let owner: MarkupPerson;
let viewer: MarkupPerson;
let projectId: string;
let pinnedSheet: SheetView;
let otherSheet: SheetView;
let olderVersion: SheetView;
let currentVersion: SheetView;

async function upload(name: string, options: { sheetNo?: string; floor?: string } = {}): Promise<SheetView> {
  const file = new File([new Uint8Array(await samplePdf())], name, { type: "application/pdf" });
  return uploadSheetVersion(owner.client, projectId, file, options, undefined, { put: fetchPut, ensureThumbnail: () => {} });
}

beforeAll(async () => {
  road = await startAppRoad(dist);
  owner = await signedUp(road.server, "owner");
  viewer = await signedUp(road.server, "viewer");
  projectId = await createProject(owner, [[viewer, "viewer"]], road.server);
  pinnedSheet = await upload("A-101.pdf");
  otherSheet = await upload("A-102.pdf");
  olderVersion = await upload("S-201.pdf");
  currentVersion = await upload("S-201 rev1.pdf", { sheetNo: olderVersion.sheetNo! });
  await createIssue(owner.client, { sheetId: olderVersion.id, page: 0, x: 0.5, y: 0.5, title: "Crack at column" });
  const base = { projectId, question: "Which anchor?", sheetId: pinnedSheet.id, page: 0, x: 0.2, y: 0.2 };
  await createRfi(owner.client, { ...base, subject: "Anchor bolts" });
}, 240_000);

afterEach(async () => {
  await road?.closeVisitors();
});

afterAll(async () => {
  await road?.stop();
});

// A camera that shows a test pattern, allowed without asking.
const FAKE_CAMERA = ["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream"];

async function phone(email: string, args?: readonly string[]): Promise<Page> {
  const page = await road.visitor("/?mobile", "login", args ? { args } : {});
  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByRole("textbox", { name: "Email" }).fill(email);
  await page.getByLabel("Password").fill(FIXTURE_PASSWORD);
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.getByRole("heading", { name: "My projects" }).waitFor();
  return page;
}

// The editor's top tools overlap its back button at phone width; the keyboard reaches it.
const back = (page: Page) => page.getByRole("button", { name: "List", exact: true }).press("Enter");
const card = (page: Page, sheet: SheetView) => page.locator(`.mb-sheet[data-sheet-id="${sheet.id}"]`);

type Lang = "en" | "ko";
const surveyText = { en: EN_DICTIONARY.mobile.survey, ko: KO_DICTIONARY.mobile.survey };

async function switchSurveyOn() {
  await road.server.sql(`insert into public.user_features (user_id, feature) values ('${owner.id}', 'field_survey') on conflict do nothing`);
}

/** The owner signed in on the desktop's field survey tab, in `lang`. */
async function surveyDesk(lang: Lang): Promise<Page> {
  const page = await road.visitor(`/projects/${projectId}/fieldSurvey`, "login", { lang });
  await page.getByRole("textbox", { name: auth[lang].a_email }).fill(owner.email);
  await page.getByLabel(auth[lang].a_pw, { exact: true }).fill(FIXTURE_PASSWORD);
  await page.getByRole("button", { name: auth[lang].a_login_btn, exact: true }).click();
  return page;
}

async function tapPlan(screen: Locator, x: number, y: number) {
  const plan = screen.getByTestId("survey-plan-canvas");
  const box = (await plan.boundingBox())!;
  await plan.click({ position: { x: box.width * x, y: box.height * y } });
}

async function typeOnKeypad(page: Page, screen: Locator, lang: Lang, field: string, digits: string) {
  await screen.getByRole("button", { name: field, exact: true }).click();
  const pad = page.getByRole("dialog", { name: field });
  for (const key of digits) await pad.getByRole("button", { name: key, exact: true }).click();
  await pad.getByRole("button", { name: surveyText[lang].padOk, exact: true }).click();
}

/** Opens the round view's floor drawing, whose survey screen has loaded its draft. */
async function openFloor(page: Page, lang: Lang, sheetId: string): Promise<Locator> {
  await page.locator(`button[data-survey-open="${sheetId}"]`).click();
  const screen = page.locator(".survey-screen");
  await screen.locator('.survey-plan-stage[data-state="ready"]').waitFor({ timeout: 60_000 });
  await expect.poll(() => screen.getByRole("button", { name: surveyText[lang].next, exact: true }).isEnabled()).toBe(true);
  return screen;
}

/** Pins one "보" entry at the drawing's middle (its length typed when given), uploads it and closes the screen. */
async function measureOne(page: Page, lang: Lang, sheetId: string, lengthDigits?: string) {
  const t = surveyText[lang];
  const screen = await openFloor(page, lang, sheetId);
  await screen.getByRole("button", { name: "보", exact: true }).click();
  await tapPlan(screen, 0.5, 0.5);
  await screen.locator('g[data-pin="1"]').waitFor();
  if (lengthDigits) await typeOnKeypad(page, screen, lang, "길이", lengthDigits);
  await screen.getByRole("button", { name: t.next, exact: true }).click();
  await screen.getByRole("button", { name: new RegExp(`^${t.push}`) }).first().click();
  await screen.getByText(t.pushOk(1)).waitFor();
  await screen.getByRole("button", { name: t.listClose, exact: true }).click();
  await page.getByText(fillPlaceholders(fsv[lang].fsv_damage_n, { n: 1 }), { exact: true }).waitFor();
  // Pinned, so not counted among the entries without a position.
  expect(await page.getByText(fillPlaceholders(fsv[lang].fsv_damage_unpinned, { n: 1 }), { exact: true }).count()).toBe(0);
}

type LoggedEntry = { no: string; sheetId?: string; values: Record<string, unknown>; pin?: { anchor: { x: number; y: number } }; photos?: { path: string }[] };
/** The entries of the survey logs matching `where`, by number. */
async function loggedEntries(where: string): Promise<LoggedEntry[]> {
  return JSON.parse(
    await road.server.sql(`select coalesce(json_agg(e order by e->>'no'), '[]') from public.inspection_logs, jsonb_array_elements(body->'entries') e where ${where}`),
  ) as LoggedEntry[];
}

describe("the mobile shell in Chromium", () => {
  it("keeps the language chosen on the phone across a reload", async () => {
    const page = await road.visitor("/?mobile", "login");
    await page.getByRole("button", { name: "KO" }).click();
    await page.getByRole("button", { name: "로그인" }).waitFor();
    await page.getByRole("button", { name: "EN" }).click();
    await page.reload();
    await page.getByRole("button", { name: "Sign in" }).waitFor();
    expect(await page.getByText("No account yet?", { exact: false }).count()).toBe(1);
  });

  it("saves a markup drawn on the phone, then offline opens only the pinned drawing, read-only", async () => {
    const page = await phone(owner.email);
    await page.getByRole("button", { name: /Markup site/ }).click();
    await card(page, pinnedSheet).getByRole("button", { name: "Save offline" }).click();
    await card(page, pinnedSheet).getByText("Offline", { exact: true }).waitFor();

    await card(page, pinnedSheet).locator(".mb-sheet__open").click();
    await page.locator("canvas[data-editor-canvas]").waitFor();
    await drawRectangle(page);
    await back(page);
    await card(page, pinnedSheet).waitFor();
    await expect
      .poll(async () => (await owner.client.from("markups").select("id").eq("sheet_id", pinnedSheet.id).is("deleted_at", null)).data?.length ?? 0)
      .toBe(1);
    // The worker has kept the build's files once it is active.
    await page.evaluate(async () => void (await navigator.serviceWorker.ready));

    await page.context().setOffline(true);
    await page.getByText("Offline — only drawings saved on this device can be viewed").waitFor();
    await expect.poll(() => card(page, otherSheet).getAttribute("class")).toContain("mb-sheet--blocked");
    await card(page, otherSheet).locator(".mb-sheet__open").click();
    await page.getByText("This drawing is not saved offline").waitFor();
    await card(page, pinnedSheet).locator(".mb-sheet__open").click();
    await page.getByText("Offline · Read-only").waitFor();
    await back(page);
    await card(page, pinnedSheet).waitFor();
  });

  it("opens an issue left on an older version on the drawing's current version", async () => {
    const page = await phone(owner.email);
    await page.getByRole("tab", { name: "Issues" }).click();
    await page.getByRole("button", { name: /#1 Crack at column/ }).click();
    await page.locator(`.mb-viewer[data-sheet-id="${currentVersion.id}"]`).waitFor();
  });

  it("lets the owner answer an RFI and shows a viewer no answer form", async () => {
    const seen = await phone(viewer.email);
    await seen.getByRole("tab", { name: "RFIs" }).click();
    await seen.getByRole("button", { name: /RFI-1 Anchor bolts/ }).click();
    const sheetOfViewer = seen.getByRole("dialog", { name: /RFI-1 Anchor bolts/ });
    await sheetOfViewer.getByText("No answer yet").waitFor();
    expect(await sheetOfViewer.getByRole("textbox").count()).toBe(0);

    const page = await phone(owner.email);
    await page.getByRole("tab", { name: "RFIs" }).click();
    await page.getByRole("button", { name: /RFI-1 Anchor bolts/ }).click();
    const dialog = page.getByRole("dialog", { name: /RFI-1 Anchor bolts/ });
    await dialog.getByRole("textbox", { name: "Type the answer" }).fill("M20 chemical anchors.");
    await dialog.getByRole("button", { name: "Send answer" }).click();
    await page.getByText("Answer sent").waitFor();
    await dialog.getByText("M20 chemical anchors.").waitFor();
    const { data } = await owner.client.from("rfis").select("status, answer").eq("project_id", projectId);
    expect(data).toEqual([{ status: "answered", answer: "M20 chemical anchors." }]);
  });

  it("offers the damage survey under each drawing once the field survey is switched on", async () => {
    await switchSurveyOn();
    const page = await phone(owner.email, FAKE_CAMERA);
    await page.getByRole("button", { name: /Markup site/ }).click();
    await card(page, pinnedSheet).waitFor();
    const start = page.locator(".mb-sheet-item").filter({ has: card(page, pinnedSheet) }).getByRole("button", { name: "Start damage survey" });
    await start.click();
    await expect.poll(() => page.evaluate(() => document.body.dataset.surveyOpen)).toBe("1");

    // Two pins on the drawing: the second tap saves #1 and starts #2 at that spot.
    const survey = page.locator(".survey-screen");
    await survey.locator('.survey-plan-stage[data-state="ready"]').waitFor({ timeout: 60_000 });
    await expect.poll(() => survey.getByRole("button", { name: "Next", exact: true }).isEnabled()).toBe(true);
    await survey.getByRole("button", { name: "보", exact: true }).click();
    await survey.getByRole("button", { name: "수직균열", exact: true }).click();
    await tapPlan(survey, 0.3, 0.3);
    await survey.locator('g[data-pin="1"]').waitFor();
    await tapPlan(survey, 0.7, 0.7);
    await survey.locator('g[data-pin="2"]').waitFor();
    // #2's photo from the in-app camera.
    await survey.getByRole("button", { name: "Photo", exact: true }).click();
    const camera = page.getByRole("dialog", { name: "Take photos" });
    await expect.poll(() => camera.locator("video").evaluate((v: HTMLVideoElement) => v.videoWidth), { timeout: 30_000 }).toBeGreaterThan(0);
    await camera.getByRole("button", { name: "Shoot" }).click();
    await camera.getByRole("img", { name: "shot-1.jpg" }).waitFor();
    await camera.getByRole("button", { name: "Use 1" }).click();
    await page.getByRole("dialog", { name: "Photo focus" }).getByRole("button", { name: "Cancel" }).click();
    await survey.getByRole("button", { name: "Photo focus 1" }).waitFor();
    await typeOnKeypad(page, survey, "en", "길이", "1200");
    await survey.getByRole("button", { name: "Next", exact: true }).click();

    // Renumbering bottom-up swaps the two; undo puts them back.
    const rail = survey.getByRole("list", { name: "Records" });
    const railNumbers = () => rail.locator("b").allTextContents();
    await expect.poll(railNumbers).toEqual(["1", "2"]);
    await survey.getByRole("button", { name: "Renumber", exact: true }).click();
    const renumber = page.getByRole("dialog", { name: "Renumber" });
    await renumber.getByLabel("Flip top-bottom").check();
    await renumber.getByRole("button", { name: "Apply" }).click();
    await survey.getByRole("button", { name: "Undo renumbering" }).click();
    await survey.getByText("Numbers restored").waitFor();

    await survey.getByRole("button", { name: /^Upload/ }).first().click();
    await survey.getByText("Uploaded 2 records").waitFor();
    await survey.getByText("All uploaded").waitFor();
    const entries = await loggedEntries(`project_id = '${projectId}'`);
    expect(entries.map((e) => [e.no, e.values.member, e.values.length_mm ?? null])).toEqual([
      ["1", "보", null],
      ["2", "보", 1200],
    ]);
    expect(entries[0]!.pin!.anchor.x).toBeCloseTo(0.3, 1);
    expect(entries.map((e) => e.sheetId)).toEqual([pinnedSheet.id, pinnedSheet.id]);
    expect(entries[1]!.photos!.map((p) => p.path)).toEqual([expect.stringMatching(new RegExp(`^${projectId}/survey_`))]);

    // On the desktop: a company template that reads the survey, a new round carrying over the
    // records made without a round, and a floor split uploaded into it.
    const { data: orgId, error } = await owner.client.rpc("create_org", { p_name: "Survey works" });
    if (error) throw new Error(error.message);
    const set = await owner.client.from("report_template_sets").insert({ org_id: orgId, name: "Exterior survey" }).select("id").single();
    const sections = [{ title: "Damage table", kind: "auto", order: 1, binding: "exteriorSurvey.damageTable" }];
    const version = await owner.client.rpc("create_template_version", { p_org: orgId, p_set: set.data!.id, p_name: "Exterior survey", p_kind: "", p_sections: sections });
    if (version.error) throw new Error(version.error.message);
    const desk = await surveyDesk("en");
    await desk.getByRole("heading", { name: "Records without a round" }).waitFor();
    await desk.getByRole("button", { name: /Start a new survey/ }).click();
    await desk.getByLabel("Carry over the drawings and records of Records without a round").waitFor();
    await desk.getByRole("button", { name: "Start", exact: true }).click();
    await desk.getByText(/carried over \d+ drawings, 1 areas and 2 damages\./).waitFor();
    await desk.getByRole("button", { name: "Make a report" }).waitFor();
    const round = await road.server.sql(`select id from public.field_surveys where project_id = '${projectId}'`);

    const tower = await PDFDocument.create();
    for (const floor of ["1F", "2F"]) tower.addPage([420, 297]).drawText(floor, { x: 40, y: 240, size: 40 });
    await desk.getByRole("button", { name: "Upload and split by floor" }).click();
    const split = desk.getByRole("dialog", { name: "Split PDF by floor" });
    await split.getByTestId("floor-split-input").setInputFiles({ name: "tower.pdf", mimeType: "application/pdf", buffer: Buffer.from(await tower.save()) });
    await split.locator("li[data-page-index]").nth(1).waitFor({ timeout: 60_000 });
    await split.getByLabel("Basements").fill("0");
    await split.getByLabel("Above ground").fill("2");
    for (let i = 0; i < 2; i++) await split.getByRole("group", { name: `Floors ${i + 1}`, exact: true }).getByRole("button").nth(i).click();
    await split.getByRole("button", { name: "Upload 2 drawings" }).click();
    const uploaded = () => road.server.sql(`select count(*) from public.field_survey_sheets where survey_id = '${round}' and origin = 'upload'`);
    await expect.poll(uploaded, { timeout: 120_000 }).toBe("2");
    await desk.getByText(/^2 floor drawings · \d+ reference drawings$/).waitFor({ timeout: 60_000 });

    // Measuring a floor drawing of the round leaves a log of that round.
    const floorSheet = (await desk.locator("button[data-survey-open]").first().getAttribute("data-survey-open"))!;
    await measureOne(desk, "en", floorSheet);
    // Beside the log carried over (two entries), the floor's own area holds the new entry.
    const roundLogs = () => road.server.sql(`select string_agg(area || ':' || jsonb_array_length(body->'entries'), ',' order by area) from public.inspection_logs where survey_id = '${round}'`);
    await expect.poll(roundLogs).toMatch(/^지상 [12]층 수직부재:1,지하 1층 수직부재:2$/);
  });

  it("in Korean, starts a round from the rounds home carrying over a floor drawing and uploads an entry measured on it", async () => {
    await switchSurveyOn();
    const floor = await upload("K-301.pdf", { floor: "3F" });
    const earlier = await createSurveyRound(owner.client, projectId, "1차 점검");
    await linkSheetsToSurveyRound(owner.client, projectId, earlier.id, [floor.id]);

    const desk = await surveyDesk("ko");
    const f = fsv.ko;
    await desk.getByRole("heading", { name: "1차 점검" }).waitFor();
    await desk.getByRole("button", { name: f.fsv_round_new }).click();
    await desk.getByLabel(f.fsv_round_name).fill("2차 점검");
    await desk.getByLabel(fillPlaceholders(f.fsv_round_copy, { name: "1차 점검" })).check();
    await desk.getByRole("button", { name: f.fsv_round_create, exact: true }).click();
    await desk.getByText(fillPlaceholders(f.fsv_round_copied, { name: "2차 점검", s: 1, a: 0, n: 0 })).waitFor();
    await desk.getByText(fillPlaceholders(f.fsv_upload_stat, { f: 1, r: 0 })).waitFor();

    await measureOne(desk, "ko", floor.id, "350");
    const round = `(select id from public.field_surveys where project_id = '${projectId}' and name = '2차 점검')`;
    expect(await road.server.sql(`select string_agg(area, ',') from public.inspection_logs where survey_id = ${round}`)).toBe("지상 3층 수직부재");
    const entries = await loggedEntries(`survey_id = ${round}`);
    expect(entries.map((e) => [e.no, e.sheetId, e.values.member, e.values.length_mm])).toEqual([["1", floor.id, "보", 350]]);
  });
});
