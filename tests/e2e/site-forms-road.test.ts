import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { Document, Packer, Paragraph } from "docx";
import { strFromU8, unzipSync } from "fflate";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { pdfText } from "../../web/documents/testPdf";
import { FIXTURE_PASSWORD, createProject, signedUp, type MarkupPerson } from "../contract/markups-fixture";
import { convertWithLibreOffice } from "../support/libreoffice";
import { repo, startAppRoad, type AppRoad, type VisitorPlace } from "../support/app-road";
import { hp, hsection, htable, hwpxPackage, PNG_1x1 } from "../../web/reports/fill/testPackages";

// Daily logs and safety inspections in Chromium at half past midnight in Korea, when the UTC
// date is still yesterday: a log made now is dated today; it takes rows and typed weather when
// the weather service is not set up, is saved, submitted, reopened read-only and downloaded as
// a PDF with its Korean text; a second editor sees who wrote it; yesterday's draft heads the
// home panel as late; the overview shows the last submitted log; a submitted inspection
// offers no delete; the status report downloads.

const dist = resolve(repo, process.env.NORVANE_FORMS_WEB_DIST ?? "build/web-forms-road");
const ZONE = "Asia/Seoul";

/** The latest 00:30 in Korea (15:30 UTC) before now: the server's tokens are never from the browser's future. */
function halfPastMidnightInKorea(now = new Date()): Date {
  const time = new Date(now);
  time.setUTCHours(15, 30, 0, 0);
  if (time > now) time.setUTCDate(time.getUTCDate() - 1);
  return time;
}

const koreanDate = (time: Date): string => new Intl.DateTimeFormat("en-CA", { timeZone: ZONE }).format(time);

let road: AppRoad;
let owner: MarkupPerson;
let writer: MarkupPerson;
let projectPath = "";
const time = halfPastMidnightInKorea();
const today = koreanDate(time);
const yesterday = koreanDate(new Date(time.getTime() - 24 * 3600_000));
const place: VisitorPlace = { timezoneId: ZONE, time };

beforeAll(async () => {
  road = await startAppRoad(dist);
  owner = await signedUp(road.server, "owner");
  writer = await signedUp(road.server, "writer");
  const projectId = await createProject(owner, [[writer, "editor"]], road.server);
  projectPath = `/projects/${projectId}`;
  await road.server.sql(`update public.projects set name = '판교 현장', lat = 37.4, lng = 127.1 where id = '${projectId}'`);
  const late = await owner.client.from("daily_logs").insert({ project_id: projectId, log_date: yesterday, body: {} });
  if (late.error) throw new Error(late.error.message);
  const inspection = await owner.client
    .from("inspection_logs")
    .insert({ project_id: projectId, inspection_date: yesterday, inspection_type: "일일점검", body: {} })
    .select("id")
    .single();
  if (inspection.error) throw new Error(inspection.error.message);
  const submitted = await owner.client.from("inspection_logs").update({ status: "submitted" }).eq("id", (inspection.data as { id: string }).id);
  if (submitted.error) throw new Error(submitted.error.message);
}, 240_000);

afterEach(async () => {
  await road?.closeVisitors();
});

afterAll(async () => {
  await road?.stop();
});

async function signedIn(person: MarkupPerson, path: string): Promise<Page> {
  const page = await road.visitor(path, "login", place);
  await page.getByRole("textbox", { name: "Email" }).fill(person.email);
  await page.getByLabel("Password", { exact: true }).fill(FIXTURE_PASSWORD);
  await page.getByRole("button", { name: "Log in", exact: true }).click();
  return page;
}

const logDialog = (page: Page) => page.getByRole("dialog", { name: /^Daily log · / });

async function downloadedText(page: Page, click: () => Promise<void>): Promise<string> {
  const [download] = await Promise.all([page.waitForEvent("download"), click()]);
  return pdfText(new Uint8Array(readFileSync(await download.path())));
}

describe("site forms at 00:30 in Korea", () => {
  it("dates a new log today, saves, submits and downloads it; another editor sees its author; yesterday's draft is late", async () => {
    const page = await signedIn(owner, "/");
    const drafts = page.getByRole("region", { name: "My draft forms" });
    await drafts.getByRole("row").filter({ hasText: yesterday }).filter({ hasText: "Late" }).waitFor();

    await page.goto(road.server.webOrigin + projectPath + "/dailylog");
    await page.getByRole("button", { name: "New daily log" }).click();
    const dialog = logDialog(page);
    await expect.poll(() => dialog.getByLabel("Date").inputValue()).toBe(today);
    await dialog.getByRole("button", { name: "Fetch weather" }).click();
    await dialog.getByRole("status").filter({ hasText: "The weather service is not set up." }).waitFor();
    await dialog.getByLabel("Weather").fill("맑음");
    await dialog.getByRole("group", { name: "Workforce" }).getByRole("button", { name: "Add row" }).click();
    await dialog.getByRole("group", { name: "Workforce" }).getByLabel("Trade").fill("철근공");
    await dialog.getByRole("group", { name: "Workforce" }).getByLabel("Count").fill("12");
    await dialog.getByLabel("Work today").fill("기초 타설 작업");
    await dialog.getByRole("button", { name: "Save", exact: true }).click();
    const row = page.getByRole("row").filter({ hasText: today });
    await row.waitFor();

    await row.click();
    await logDialog(page).getByRole("button", { name: "Submit", exact: true }).click();
    await page.getByRole("dialog", { name: "Submit the daily log?" }).getByRole("button", { name: "Submit", exact: true }).click();
    await expect.poll(() => page.getByRole("dialog").count()).toBe(0);
    await row.click();
    const reopened = logDialog(page);
    await reopened.getByText("Submitted daily log (read-only)").waitFor();
    expect(await reopened.getByRole("button", { name: "Save", exact: true }).count()).toBe(0);
    const text = await downloadedText(page, () => reopened.getByRole("button", { name: "PDF", exact: true }).click());
    for (const expected of ["기초 타설 작업", "철근공", "맑음", today]) expect(text).toContain(expected);

    // The overview counts it as the last submitted log.
    await page.goto(road.server.webOrigin + projectPath + "/overview");
    await page.getByRole("button", { name: new RegExp(`Daily log\\s*${today}`) }).waitFor();

    const second = await signedIn(writer, projectPath + "/dailylog");
    await second.getByRole("row").filter({ hasText: today }).click();
    await logDialog(second).getByText("By: owner").waitFor();
  });

  it("offers no delete on a submitted inspection, and downloads the status report", async () => {
    const page = await signedIn(owner, projectPath + "/inspection");
    await page.getByRole("row").filter({ hasText: yesterday }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Submitted safety inspection (read-only)").waitFor();
    // A read-only form offers no delete, and its lists neither add nor remove rows.
    await dialog.getByRole("button", { name: "PDF", exact: true }).waitFor();
    for (const name of ["Delete", "Add item", "Add defect"]) expect(await dialog.getByRole("button", { name, exact: true }).count()).toBe(0);
    await dialog.getByRole("button", { name: "Close", exact: true }).click();

    await page.goto(road.server.webOrigin + projectPath + "/issues");
    const text = await downloadedText(page, () => page.getByRole("button", { name: "Status report" }).click());
    expect(text).toContain("판교 현장");
  });

  it("writes a weekly report with a draft PDF, and publishes a template report only once its sections are confirmed", async () => {
    const { data: orgId, error } = await owner.client.rpc("create_org", { p_name: "판교 건설" });
    if (error) throw new Error(error.message);
    await road.server.sql(`insert into public.org_members (org_id, user_id, role) values ('${orgId}', '${writer.id}', 'member')`);
    const set = await owner.client.from("report_template_sets").insert({ org_id: orgId, name: "현장 보고" }).select("id").single();
    const sections = [
      { title: "머리말", kind: "fixed", order: 1, fixedText: "본 보고서는" },
      { title: "공사명", kind: "auto", order: 2, binding: "project.name" },
      { title: "특기사항", kind: "input", order: 3 },
    ];
    const version = await owner.client.rpc("create_template_version", { p_org: orgId, p_set: set.data!.id, p_name: "현장 보고", p_kind: "", p_sections: sections });
    if (version.error) throw new Error(version.error.message);

    const page = await signedIn(writer, projectPath + "/report");
    await page.getByRole("button", { name: "New report", exact: true }).click();
    const form = page.getByRole("dialog", { name: "New report" });
    await form.getByRole("button", { name: "Create", exact: true }).click();
    const weekly = page.getByRole("dialog", { name: /^Weekly site report \(/ });
    await weekly.getByText(/daily logs? · \d+ workers?/).waitFor();
    const [download] = await Promise.all([page.waitForEvent("download"), weekly.getByRole("button", { name: "PDF", exact: true }).click()]);
    expect(download.suggestedFilename()).toMatch(/^weekly-report_\d{4}-\d\d-\d\d_\d{4}-\d\d-\d\d\[초안\]\.pdf$/);
    await weekly.getByRole("button", { name: "Close", exact: true }).click();

    await page.getByRole("button", { name: "New report", exact: true }).click();
    await form.getByRole("button", { name: "Company template" }).click();
    await form.getByLabel("Template").selectOption((version.data as { id: string }).id);
    await form.getByLabel("특기사항").fill("특이사항 없음");
    await form.getByRole("button", { name: "Create", exact: true }).click();

    await page.getByRole("status").filter({ hasText: "2 of 2 sections not confirmed" }).waitFor();
    const [docx] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Word (DOCX)" }).click()]);
    expect(docx.suggestedFilename()).toMatch(/^template-report_\d{4}-\d\d-\d\d\[초안\]\.docx$/);
    const docxPath = join(mkdtempSync(join(tmpdir(), "nv-road-")), "report.docx");
    await docx.saveAs(docxPath);
    const docxText = execFileSync("pdftotext", ["-", "-"], { input: await convertWithLibreOffice(docxPath, "pdf") }).toString("utf8").replace(/\s+/g, "");
    expect(docxText).toContain("특이사항없음");
    const [bundle] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Submission PDF" }).click()]);
    expect(bundle.suggestedFilename()).toBe("현장 보고_제출본[초안].pdf");
    await page.getByRole("button", { name: "Original form" }).click();
    await page.getByText("This template has no form master.").waitFor();

    // Given a form part, the document pane shows it filled, with the section's place
    // highlighted; a paragraph outside the sections is edited and an image pasted into the
    // form's picture box, both kept in the report.
    const templateId = (version.data as { id: string }).id;
    const addHwpxPart = async (name: string, ord: number, formFile: Uint8Array): Promise<string> => {
      const part = await owner.client.from("report_template_parts").insert({ template_id: templateId, name, ord }).select("id").single();
      if (part.error) throw new Error(part.error.message);
      const partId = (part.data as { id: string }).id;
      const partPath = `${orgId}/tplpart_${partId}__form.hwpx`;
      const stored = await owner.client.storage.from("drawings").upload(partPath, formFile, { contentType: "application/octet-stream" });
      if (stored.error) throw new Error(stored.error.message);
      const placed = await owner.client.from("report_template_parts").update({ storage_path: partPath, file_name: `${name}.hwpx`, file_size: formFile.length, format: "hwpx" }).eq("id", partId);
      if (placed.error) throw new Error(placed.error.message);
      return partId;
    };
    const partId = await addHwpxPart("본문", 1, hwpxPackage(hsection(hp("현장 보고서") + hp("특기사항: 작성 예시") + hp("작성 부서 공무팀") + htable([["[pic]", "현장 사진"]]))));
    // As the studio's review would have it: the section's sample passage, found in this part.
    await road.server.sql(`update public.report_templates set sections = (select jsonb_agg(case when s->>'title' = '특기사항'
      then s || jsonb_build_object('excerpt', '특기사항: 작성 예시', 'partId', '${partId}') else s end) from jsonb_array_elements(sections) s) where id = '${templateId}'`);
    const reportData = async () => {
      const row = await writer.client.from("project_reports").select("data").eq("template_id", templateId).single();
      return (row.data as { data: { paraEdits?: Record<string, Record<string, { text: string; orig: string }>>; imageEdits?: Record<string, Record<string, unknown>> } }).data;
    };
    await page.reload();
    await page.getByRole("button", { name: /현장 보고/ }).click();
    const pane = page.locator(".nv-docpane");
    await pane.getByRole("status").filter({ hasText: "1 section applied" }).waitFor();
    await pane.getByRole("button", { name: "특기사항" }).click();
    await pane.getByRole("button", { name: "Show all pages" }).click();
    // The third line of the page, at the pane's starting zoom of 135 %.
    await pane.getByRole("figure").first().click({ position: { x: 130 * 1.35, y: 181 * 1.35 } });
    const freeEdit = pane.getByRole("group", { name: "Edit paragraph" });
    await expect.poll(() => freeEdit.getByRole("textbox").inputValue()).toBe("작성 부서 공무팀");
    await freeEdit.getByRole("textbox").fill("작성 부서 공사팀");
    await freeEdit.getByRole("button", { name: "Save", exact: true }).click();
    await expect.poll(async () => Object.values((await reportData()).paraEdits?.[partId] ?? {})).toEqual([{ orig: "작성 부서 공무팀", text: "작성 부서 공사팀" }]);
    // The same from the keyboard: a paragraph's stop opens its editor, Escape drops it and returns.
    const heading = pane.getByRole("button", { name: "Edit paragraph: 현장 보고서" });
    await heading.focus();
    await page.keyboard.press("Enter");
    await expect.poll(() => freeEdit.getByRole("textbox").inputValue()).toBe("현장 보고서");
    await page.keyboard.press("Escape");
    await expect.poll(() => heading.evaluate((stop) => stop === document.activeElement)).toBe(true);
    await pane.getByRole("button", { name: "Click, drop or paste an image." }).evaluate((slot, png) => {
      const data = new DataTransfer();
      data.items.add(new File([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))], "photo.png", { type: "image/png" }));
      slot.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    }, Buffer.from(PNG_1x1).toString("base64"));
    await expect.poll(async () => Object.keys((await reportData()).imageEdits?.[partId] ?? {})).toEqual(["0:3:0:0.0.0"]);
    await page.getByRole("navigation", { name: "Sections" }).getByRole("button", { name: /공사명/ }).click();
    const publish = page.getByRole("button", { name: "Publish", exact: true });
    await expect.poll(() => publish.isDisabled()).toBe(true);
    await page.getByRole("button", { name: "Confirm", exact: true }).click();
    await page.getByRole("button", { name: "Withdraw confirmation" }).waitFor();
    await page.getByRole("navigation", { name: "Sections" }).getByRole("button", { name: /특기사항/ }).click();
    await expect.poll(() => page.getByLabel("특기사항").inputValue()).toBe("특이사항 없음");
    await page.getByRole("button", { name: "Confirm", exact: true }).click();
    await expect.poll(() => publish.isDisabled()).toBe(false);
    await publish.click();
    await page.getByRole("dialog", { name: "Publish report" }).getByRole("button", { name: "Publish", exact: true }).click();
    await page.getByRole("button", { name: /현장 보고/ }).filter({ hasText: "Published" }).waitFor();

    const studio = await signedIn(owner, projectPath + "/report");
    await studio.getByRole("button", { name: "Report studio" }).click();
    await studio.getByRole("heading", { name: "Report studio" }).waitFor();
    const card = studio.getByRole("heading", { name: "현장 보고 v1" });
    const picker = studio.getByLabel("Organisation");
    await card.or(picker).or(studio.getByRole("alert")).first().waitFor();
    if (await picker.isVisible()) await picker.selectOption({ label: "판교 건설" });
    await card.waitFor();
    await studio.getByRole("button", { name: "Form files" }).click();
    await studio.getByPlaceholder("Part name (e.g. Cover)").waitFor();

    // With two filled parts, the original form comes as one ZIP of both, each named by its order.
    await addHwpxPart("부록", 2, hwpxPackage(hsection(hp("부록 현장 사진대장"))));
    await page.getByRole("button", { name: /현장 보고/ }).filter({ hasText: "Published" }).click();
    const [forms] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Original form" }).click()]);
    expect(forms.suggestedFilename()).toBe("현장 보고_서식본.zip");
    const zipPath = join(mkdtempSync(join(tmpdir(), "nv-road-")), "forms.zip");
    await forms.saveAs(zipPath);
    execFileSync("unzip", ["-tq", zipPath]);
    const entries = unzipSync(new Uint8Array(readFileSync(zipPath)));
    expect(Object.keys(entries).sort()).toEqual(["01_본문.hwpx", "02_부록.hwpx"]);
    const sectionText = (entry: string) => strFromU8(unzipSync(entries[entry] ?? new Uint8Array())["Contents/section0.xml"] ?? new Uint8Array()).replace(/<[^>]*>/g, "");
    expect(sectionText("01_본문.hwpx")).toContain("작성 부서 공사팀");
    expect(sectionText("02_부록.hwpx")).toContain("부록 현장 사진대장");
  });

  it("builds a template in the studio from three samples, analyses and saves it, and gives it DOCX and HWPX parts", async () => {
    const { error } = await owner.client.rpc("create_org", { p_name: "판교 설계" });
    if (error) throw new Error(error.message);
    const sample = async (date: string) => ({
      name: `점검_${date}.docx`,
      mimeType: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
      buffer: await Packer.toBuffer(new Document({ sections: [{ children: ["정기 점검 보고서", "1. 개요", "본 점검은 시설물의 정기 점검이다.", `점검 일자: ${date}`, `점검 결과: ${date} 이상 없음`].map((t) => new Paragraph(t)) }] })),
    });

    const studio = await signedIn(owner, projectPath + "/report");
    await studio.getByRole("button", { name: "Report studio" }).click();
    await studio.getByRole("heading", { name: "Report studio" }).waitFor();
    const openBuilder = async () => {
      const picker = studio.getByLabel("Organisation");
      const create = studio.getByRole("button", { name: "Create a template" });
      await create.or(picker).first().waitFor();
      if (await picker.isVisible()) await picker.selectOption({ label: "판교 설계" });
      await create.click();
    };
    await openBuilder();
    await studio.getByPlaceholder("Template name (e.g. Detailed safety inspection)").fill("점검 보고");
    await studio.getByRole("button", { name: "Create set" }).click();
    const samples = studio.getByRole("region", { name: "Sample reports" });

    const addSample = async (date: string) => {
      const input = samples.locator('input[type="file"]');
      await expect.poll(() => input.isEnabled()).toBe(true);
      await input.setInputFiles(await sample(date));
    };
    await studio.getByRole("button", { name: "점검 보고", exact: true, pressed: true }).waitFor();

    for (const [n, date] of ["2026-01-05", "2026-02-02", "2026-03-02"].entries()) {
      await addSample(date);
      await expect.poll(() => samples.getByRole("listitem").count()).toBe(n + 1);
    }
    await samples.getByRole("radio", { name: /점검_2026-01-05\.docx/ }).check();
    await samples.getByRole("button", { name: "AI analysis" }).click();
    const review = studio.getByRole("region", { name: "Review sections" });
    await review.waitFor();
    await review.getByRole("button", { name: "Save as version" }).click();
    const card = studio.getByRole("heading", { name: "점검 보고 v1" });
    await card.waitFor();

    await studio.getByRole("button", { name: "Form files" }).click();
    const parts = studio.getByRole("region", { name: "Form files" });
    const addPart = async (name: string, file: string, badge: string) => {
      await parts.getByPlaceholder("Part name (e.g. Cover)").fill(name);
      await parts.getByRole("button", { name: "Add part" }).click();
      const input = parts.getByRole("listitem").filter({ hasText: name }).locator('input[type="file"]');
      await expect.poll(() => input.isEnabled()).toBe(true);
      await input.setInputFiles(file);
      const row = parts.getByRole("listitem").filter({ hasText: name });
      await row.getByText(badge, { exact: true }).waitFor();
    };
    const docxPart = join(mkdtempSync(join(tmpdir(), "nv-road-")), "표지.docx");
    writeFileSync(docxPart, (await sample("2026-04-06")).buffer);
    await addPart("표지", docxPart, "DOCX");
    await addPart("본문", resolve(repo, "engines/hwp/testdata/daily_report.hwpx"), "HWPX");
    // The HWP bridge opens the HWPX part to look for photo boxes.
    await parts.getByRole("button", { name: "Find photo boxes" }).click();
    await parts.getByText("No photo boxes found.").or(parts.getByRole("button", { name: "Add chosen photo boxes" })).first().waitFor();
  });
});
