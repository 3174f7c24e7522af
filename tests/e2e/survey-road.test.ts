import { resolve } from "node:path";
import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { fetchPut, uploadSheetVersion, type SheetView } from "../../web/projects/service";
import { createSurveyRound, linkSheetsToSurveyRound } from "../../web/survey/rounds";
import { EN_DICTIONARY } from "../../web/text";
import { createProject, FIXTURE_PASSWORD, signedUp, type MarkupPerson } from "../contract/markups-fixture";
import { repo, samplePdf, startAppRoad, type AppRoad } from "../support/app-road";

// The field survey on the phone layout ("?mobile", 390 × 844) against the real server, as a
// surveyor on site uses it: values only, offline entries in an open round, reloads offline,
// the connection coming and going, a photo seen by another member, two tabs on one area.

const dist = resolve(repo, "build/web-survey-road");
const t = EN_DICTIONARY.mobile.survey;

let road: AppRoad;
let owner: MarkupPerson;
let member: MarkupPerson;
let projectId: string;
let sheet: SheetView;
let round: string;

beforeAll(async () => {
  road = await startAppRoad(dist);
  owner = await signedUp(road.server, "owner");
  member = await signedUp(road.server, "member");
  projectId = await createProject(owner, [[member, "editor"]], road.server);
  const file = new File([new Uint8Array(await samplePdf())], "A-101.pdf", { type: "application/pdf" });
  sheet = await uploadSheetVersion(owner.client, projectId, file, {}, undefined, { put: fetchPut, ensureThumbnail: () => {} });
  round = (await createSurveyRound(owner.client, projectId, "1차 점검")).id;
  await linkSheetsToSurveyRound(owner.client, projectId, round, [sheet.id]);
  for (const person of [owner, member]) await road.server.sql(`insert into public.user_features (user_id, feature) values ('${person.id}', 'field_survey') on conflict do nothing`);
}, 240_000);

afterAll(async () => {
  await road?.stop();
});

async function phone(person: MarkupPerson): Promise<Page> {
  const page = await road.visitor("/?mobile", "login");
  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByRole("textbox", { name: "Email" }).fill(person.email);
  await page.getByLabel("Password").fill(FIXTURE_PASSWORD);
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.getByRole("heading", { name: "My projects" }).waitFor();
  return page;
}

/** From the project list to the sheet's survey screen, its area read. */
async function openSurvey(page: Page): Promise<Locator> {
  await page.getByRole("button", { name: /Markup site/ }).click();
  const item = page.locator(".mb-sheet-item").filter({ has: page.locator(`.mb-sheet[data-sheet-id="${sheet.id}"]`) });
  await item.getByRole("button", { name: t.start }).click();
  const survey = page.locator(".survey-screen");
  await expect.poll(() => survey.getByRole("button", { name: t.next, exact: true }).isEnabled(), { timeout: 60_000 }).toBe(true);
  return survey;
}

const railNumbers = (survey: Locator) => survey.getByRole("list", { name: t.listTitle }).locator("b").allTextContents();
const syncText = (survey: Locator) => survey.locator(".survey-sync").textContent();
// A chip's name carries a "Recent" mark once it was chosen lately.
const chip = (survey: Locator, value: string) => survey.getByRole("button", { name: new RegExp(`^${value}( ${t.recent})?$`) });

type Logged = { no: string; uid: string; values: Record<string, unknown>; photos?: { path: string }[] };
async function logged(): Promise<Logged[]> {
  const rows = await road.server.sql(
    `select coalesce(json_agg(e order by (e->>'no')::int), '[]') from public.inspection_logs l, jsonb_array_elements(l.body->'entries') e
      where l.project_id = '${projectId}' and l.survey_id = '${round}' and l.status = 'draft'`,
  );
  return JSON.parse(rows) as Logged[];
}
const members = async () => (await logged()).map((e) => `${e.no}:${e.values.member ?? ""}`);

/** The status must never read "all uploaded" while the device holds something the server lacks. */
async function neverAllUploaded(survey: Locator) {
  expect(await syncText(survey)).not.toBe(t.syncSynced);
}

describe("the field survey on the phone, against the server", () => {
  it("keeps value-only and offline entries in the round, through reloads and the connection coming and going", async () => {
    const page = await phone(owner);
    let survey = await openSurvey(page);
    // An entry given only a value is kept on the device and reaches the server.
    await chip(survey, "보").click();
    await expect.poll(members, { timeout: 30_000 }).toEqual(["1:보"]);
    await survey.getByText(t.syncSynced, { exact: true }).waitFor();
    await page.evaluate(async () => void (await navigator.serviceWorker.ready));
    await page.reload();
    await page.getByRole("heading", { name: "My projects" }).waitFor();
    survey = await openSurvey(page);
    await expect.poll(() => railNumbers(survey)).toEqual(["1"]);

    // A half-filled entry stays through the connection going and coming back.
    await survey.getByRole("heading", { level: 3 }).getByText("#2", { exact: false }).waitFor();
    await page.context().setOffline(true);
    await chip(survey, "수직균열").click();
    await neverAllUploaded(survey);
    await page.context().setOffline(false);
    await page.context().setOffline(true);
    await expect.poll(() => chip(survey, "수직균열").getAttribute("aria-pressed")).toBe("true");
    await expect.poll(() => railNumbers(survey)).toEqual(["1", "2"]);

    // Offline, in the same round, the next entry takes the next number beside the earlier ones.
    await survey.getByRole("button", { name: t.next, exact: true }).click();
    await survey.getByRole("heading", { level: 3 }).getByText("#3", { exact: false }).waitFor();
    await chip(survey, "벽체").click();
    await expect.poll(() => railNumbers(survey)).toEqual(["1", "2", "3"]);
    await neverAllUploaded(survey);

    // An offline reload opens the same round with the same entries.
    await page.waitForTimeout(400); // the 250 ms draft write
    await page.reload();
    await page.getByRole("heading", { name: "My projects" }).waitFor();
    survey = await openSurvey(page);
    await expect.poll(() => railNumbers(survey)).toEqual(["1", "2", "3"]);
    await neverAllUploaded(survey);

    // Back online the entries reach the server, and only then does the status say so.
    await page.context().setOffline(false);
    await expect.poll(members, { timeout: 60_000 }).toEqual(["1:보", "2:보", "3:벽체"]);
    await survey.getByText(t.syncSynced, { exact: true }).waitFor({ timeout: 30_000 });
  });

  it("shows an uploaded photo to another member, and keeps both tabs' entries on one area", async () => {
    const page = await phone(owner);
    const survey = await openSurvey(page);
    await expect.poll(() => railNumbers(survey)).toEqual(["1", "2", "3"]);
    await survey.getByRole("list", { name: t.listTitle }).getByRole("button").first().click();
    const jpeg = await page.evaluate(async () => {
      const canvas = new OffscreenCanvas(64, 48);
      const ctx = canvas.getContext("2d")!;
      ctx.fillStyle = "#8a6";
      ctx.fillRect(0, 0, 64, 48);
      return [...new Uint8Array(await (await canvas.convertToBlob({ type: "image/jpeg" })).arrayBuffer())];
    });
    await survey.getByTestId("survey-photo-input").setInputFiles({ name: "crack.jpg", mimeType: "image/jpeg", buffer: Buffer.from(jpeg) });
    await page.getByRole("dialog", { name: t.focus.title }).getByRole("button", { name: t.focus.cancel }).click();
    await expect.poll(async () => (await logged())[0]?.photos?.map((p) => p.path) ?? [], { timeout: 60_000 }).toEqual([expect.stringMatching(new RegExp(`^${projectId}/survey_`))]);
    await survey.getByText(t.syncSynced, { exact: true }).waitFor({ timeout: 30_000 });
    // On this device too the photo now comes from the bucket, not from a blob that is gone.
    const shown = (on: Locator) => on.locator(".survey-photos img").first().evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth);
    await expect.poll(() => shown(survey), { timeout: 30_000 }).toBe(64);

    const other = await phone(member);
    const theirs = await openSurvey(other);
    await expect.poll(() => railNumbers(theirs)).toEqual(["1", "2", "3"]);
    await theirs.getByRole("list", { name: t.listTitle }).getByRole("button").first().click();
    await expect.poll(() => shown(theirs), { timeout: 30_000 }).toBe(64);

    // A second tab on the same area: each tab's new entry appears in the other, numbers unique.
    const second = await page.context().newPage();
    await second.setViewportSize({ width: 390, height: 844 });
    await second.goto(new URL("/?mobile", page.url()).href);
    await second.getByRole("heading", { name: "My projects" }).waitFor();
    const tab = await openSurvey(second);
    await expect.poll(() => railNumbers(tab)).toEqual(["1", "2", "3"]);
    // Both start entry 4 at once: one of them moves on to 5.
    await survey.getByRole("button", { name: t.next, exact: true }).click();
    await survey.getByRole("heading", { level: 3 }).getByText("#4", { exact: false }).waitFor();
    await chip(survey, "벽체").click();
    await chip(tab, "벽체").click();
    const all = ["1", "2", "3", "4", "5"];
    await expect.poll(() => railNumbers(survey), { timeout: 30_000 }).toEqual(all);
    await expect.poll(() => railNumbers(tab), { timeout: 30_000 }).toEqual(all);
    await expect.poll(async () => (await logged()).map((e) => e.no), { timeout: 60_000 }).toEqual(all);
    expect((await members()).slice(3).map((m) => m.split(":")[1]).sort()).toEqual(["벽체", "벽체"]);
  });
});
