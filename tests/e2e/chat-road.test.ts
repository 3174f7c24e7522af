import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { createProject, drawRectangle, repo, samplePdf, screensAtWidths, signUp, startAppRoad, uploadDrawing, UUID, type AppRoad } from "../support/app-road";

// Two users chat through the router in real Chromium: a mention reaches the other's bell
// live and opens the channel, a drawing location captured in the editor opens the sheet for
// the other, and a reviewer approves a markup named by a typed pin prefix. Then A turns
// minutes loaded from a text file into a decision, seen on the inbox's timeline, and an
// action item that A ticks off; B's bell counts the action assigned to B, which B accepts
// from the inbox. Then the same in Korean: the mention, the drawing location, the reviewer's
// approval, the minutes' decision and action item, B's bell and inbox agreeing on B's action,
// and an issue proposed from minutes, which the inbox's recent activity lists. In the profile, A's issued API token is gone once its dialog
// closes; A's organisation shows an invitation code once and a fresh one on copy, which B
// joins with; B, an admin, finds no remove button on the owner's row.

const dist = resolve(repo, process.env.NORVANE_ROUTER_WEB_DIST ?? "build/web-router");

let road: AppRoad;
let server: AppRoad["server"];
const stamp = Date.now();
const emailA = `chat-a-${stamp}@example.com`;
const emailB = `chat-b-${stamp}@example.com`;
let projectPath = "";
let sheetPath = "";
let a: Page;
let b: Page;

beforeAll(async () => {
  road = await startAppRoad(dist);
  server = road.server;
  a = await road.visitor("/", "signup");
  await signUp(a, emailA);
  projectPath = await createProject(a, "Chat road tower");
  await uploadDrawing(a, "A-201.pdf", await samplePdf());
  await a.locator("article.pj-sheet-card .pj-sheet-card__thumb").first().click();
  await a.waitForURL(new RegExp(`${projectPath}/sheets/${UUID}$`));
  sheetPath = new URL(a.url()).pathname;
  await a.locator("canvas[data-editor-canvas]").waitFor();

  b = await road.visitor("/", "signup");
  await signUp(b, emailB);
  await b.getByRole("heading", { name: "Projects", exact: true }).waitFor();
  await server.sql(
    `insert into public.project_members (project_id, user_id, role) select '${projectPath.split("/")[2]}', id, 'reviewer' from auth.users where email = '${emailB}'`,
  );
  // Both pages list the project's members afresh.
  await b.reload();
  await b.getByText("Chat road tower").first().waitFor({ timeout: 30_000 });
  await a.reload();
  await a.locator("canvas[data-editor-canvas]").waitFor({ timeout: 30_000 });
}, 240_000);

afterAll(async () => {
  await road?.stop();
});

const launcher = (page: Page) => page.getByRole("button", { name: "Project chat" });
const chatPanel = (page: Page) => page.getByRole("dialog", { name: "Project chat" });
const composer = (page: Page) => chatPanel(page).getByRole("textbox");

async function openChat(page: Page) {
  if (!(await chatPanel(page).isVisible())) await launcher(page).click();
  await chatPanel(page).getByRole("button", { name: /일반/ }).first().waitFor({ timeout: 30_000 });
}

/** Takes effect on the page's next load. */
const setLang = (page: Page, lang: "ko" | "en") =>
  page.evaluate((next) => {
    const prefs = JSON.parse(localStorage.getItem("norvane.prefs.v1") ?? "{}");
    localStorage.setItem("norvane.prefs.v1", JSON.stringify({ ...prefs, lang: next }));
  }, lang);

describe("the chat between two members in Chromium", () => {
  it("mentions B, whose bell shows it live and opens the channel on the message", async () => {
    await openChat(a);
    await composer(a).fill(`@chat-b-${stamp}`);
    await chatPanel(a).getByRole("listbox", { name: "Members to mention" }).getByRole("option").first().click();
    await composer(a).pressSequentially("도면 확인 부탁드립니다");
    await chatPanel(a).getByRole("button", { name: "Send", exact: true }).click();
    await chatPanel(a).getByText("도면 확인 부탁드립니다").waitFor();

    const bell = b.getByRole("button", { name: "Notifications" });
    await expect.poll(() => bell.locator(".nt-bell__dot, .nt-bell__count").count(), { timeout: 30_000 }).toBeGreaterThan(0);
    await bell.click();
    await b.locator(".nt-item__open").first().click();
    await chatPanel(b).getByText("도면 확인 부탁드립니다").waitFor({ timeout: 30_000 });
  });

  it("attaches a drawing location in A's editor; B's chip opens that sheet", async () => {
    await openChat(a);
    await chatPanel(a).getByRole("button", { name: "Attach drawing location" }).click();
    await a.getByText("Click the spot on the drawing to share · Esc to cancel").waitFor();
    const box = (await a.locator("canvas[data-editor-canvas]").boundingBox())!;
    await a.mouse.click(box.x + box.width * 0.4, box.y + box.height * 0.4);
    await chatPanel(a).getByText(/📍 Drawing location · page 1/).waitFor();
    await composer(a).fill("여기 균열");
    await chatPanel(a).getByRole("button", { name: "Send", exact: true }).click();
    await expect
      .poll(async () => (await server.sql(`select count(*) from public.message_drawing_refs where sheet_id = '${sheetPath.split("/").pop()}'`)).trim(), { timeout: 30_000 })
      .toBe("1");

    await openChat(b);
    await chatPanel(b).getByRole("button", { name: /📍 Drawing location · page 1/ }).click({ timeout: 30_000 });
    await b.waitForURL((url) => url.pathname === sheetPath, { timeout: 30_000 });
    await b.locator("canvas[data-editor-canvas]").waitFor();
  });

  it("lets B, a reviewer, approve A's published markup named by a typed pin prefix", async () => {
    const sheetId = sheetPath.split("/").pop()!;
    await a.keyboard.press("Escape");
    await drawRectangle(a, 0.6, 0.7);
    const published = `select ann_id from public.markups where sheet_id = '${sheetId}' and deleted_at is null and visibility = 'published' limit 1`;
    await expect.poll(async () => (await server.sql(published)).trim(), { timeout: 30_000 }).not.toBe("");
    const annId = (await server.sql(published)).trim();

    await openChat(a);
    await composer(a).fill(`[pin:${sheetId},0,10,10,${annId}] 승인 부탁드립니다`);
    await chatPanel(a).getByRole("button", { name: "Send", exact: true }).click();

    await openChat(b);
    const message = chatPanel(b).locator(".ch-msg", { hasText: "승인 부탁드립니다" });
    await message.getByRole("button", { name: "Approve" }).click({ timeout: 30_000 });
    await message.getByText("Approved").waitFor();
    const review = `select review_status from public.markups where sheet_id = '${sheetId}' and ann_id = '${annId}'`;
    await expect.poll(async () => (await server.sql(review)).trim(), { timeout: 30_000 }).toBe("approved");
  });

  it("posts a drawing location alone, and B's bell names a direct message's sender and shows its start", async () => {
    await openChat(a);
    await chatPanel(a).getByRole("button", { name: "Attach drawing location" }).click();
    await a.getByText("Click the spot on the drawing to share · Esc to cancel").waitFor();
    const box = (await a.locator("canvas[data-editor-canvas]").boundingBox())!;
    await a.mouse.click(box.x + box.width * 0.3, box.y + box.height * 0.5);
    await chatPanel(a).locator(".ch-pending").getByText(/📍 Drawing location · page 1/).waitFor();
    await chatPanel(a).getByRole("button", { name: "Send", exact: true }).click();
    const located = `select count(*) from public.messages m join public.message_drawing_refs r on r.message_id = m.id where m.body = ''`;
    await expect.poll(async () => (await server.sql(located)).trim(), { timeout: 30_000 }).toBe("1");

    await chatPanel(a).getByRole("button", { name: "New DM" }).click();
    await chatPanel(a).getByRole("dialog", { name: "Message a member" }).getByRole("button").first().click();
    await chatPanel(a).getByPlaceholder(/^Message chat-b-/).waitFor({ timeout: 30_000 });
    await composer(a).fill("내일 오전 타설 전 배근 확인 부탁드립니다");
    await chatPanel(a).getByRole("button", { name: "Send", exact: true }).click();
    await chatPanel(a).getByText("내일 오전 타설 전 배근 확인 부탁드립니다").waitFor({ timeout: 30_000 });
    const pickerOnLocation = async () => {
      await a.keyboard.press("Escape");
      const panel = a.getByRole("dialog", { name: /^(Project chat|프로젝트 채팅)$/ });
      if (!(await panel.isVisible())) await a.getByRole("button", { name: /^(Project chat|프로젝트 채팅)$/ }).click();
      await panel.getByRole("button", { name: /일반/ }).first().click();
      await panel.locator(".ch-msg").last().click({ button: "right" });
      await panel.getByRole("menu").waitFor();
    };
    await screensAtWidths(a, "chat-picker-en", pickerOnLocation);
    await setLang(a, "ko");
    await a.reload();
    await screensAtWidths(a, "chat-picker-ko", pickerOnLocation);
    await setLang(a, "en");
    await a.reload();
    await a.locator("canvas[data-editor-canvas]").waitFor({ timeout: 30_000 });

    await b.goto(server.webOrigin + "/");
    const bell = b.getByRole("button", { name: "Notifications" });
    await bell.click();
    const entry = b.locator(".nt-item", { hasText: "내일 오전 타설 전 배근 확인" });
    await expect.poll(async () => (await entry.locator(".nt-item__ref").textContent({ timeout: 30_000 })) ?? "", { timeout: 30_000 }).toMatch(/^DM · chat-a-/);
    await screensAtWidths(b, "bell-dm-en");
    await setLang(b, "ko");
    await b.reload();
    await b.getByRole("button", { name: "알림" }).click();
    await b.locator(".nt-item", { hasText: "내일 오전 타설 전 배근 확인" }).waitFor({ timeout: 30_000 });
    await screensAtWidths(b, "bell-dm-ko");
    await setLang(b, "en");
    await b.reload();
  });

  it("tells the assignee named when an issue is created; opening it shows the issue on its drawing", async () => {
    const sheetId = sheetPath.split("/").pop()!;
    await server.sql(
      `select set_config('request.jwt.claims', json_build_object('sub', (select id from auth.users where email = '${emailA}'), 'role', 'authenticated')::text, true);
       select public.create_issue('${sheetId}', 0, 100, 120, '옥상 방수 들뜸', null, 'normal', (select id from auth.users where email = '${emailB}'), null);`,
    );
    await b.goto(server.webOrigin + "/");
    const bell = b.getByRole("button", { name: "Notifications" });
    await bell.click();
    const entry = b.locator(".nt-item", { hasText: "옥상 방수 들뜸" });
    await entry.getByText("Assigned").waitFor({ timeout: 30_000 });
    await entry.locator(".nt-item__open").click();
    await b.waitForURL((url) => url.pathname === sheetPath, { timeout: 30_000 });
    await b.locator("canvas[data-editor-canvas]").waitFor();
    await b.getByText("옥상 방수 들뜸").first().waitFor({ timeout: 30_000 });
    await screensAtWidths(b, "issue-focus-en");
  });

  it("turns A's minutes from a text file into a decision on the timeline and an action item A ticks off", async () => {
    const projectId = projectPath.split("/")[2]!;
    await a.goto(server.webOrigin + `${projectPath}/meeting`);
    await a.getByRole("heading", { name: "Meetings", exact: true }).waitFor({ timeout: 30_000 });
    await a.getByRole("button", { name: "New minutes" }).first().click();
    const minutes = "1. 거푸집 해체는 12월 24일로 확정함.\n- 자재 반입 계획 1월 8일까지 제출 바람\n";
    await a.locator('input[type="file"][accept*=".txt"]').setInputFiles({ name: "주간회의.txt", mimeType: "text/plain", buffer: Buffer.from(minutes) });
    await expect.poll(() => a.getByRole("textbox", { name: "Title" }).inputValue()).toBe("주간회의");
    await a.getByRole("dialog", { name: "New minutes" }).getByRole("button", { name: "Save", exact: true }).click();

    await a.getByRole("button", { name: "Analyse with AI" }).click({ timeout: 30_000 });
    await a.getByRole("button", { name: "Record as decision" }).click({ timeout: 30_000 });
    await a.getByText("Recorded as decision").waitFor({ timeout: 30_000 });
    await a.getByRole("button", { name: "Create action item" }).click();
    await a.getByText("Created as action item").waitFor({ timeout: 30_000 });
    await a.getByRole("dialog", { name: "주간회의" }).getByRole("button", { name: "Close", exact: true }).click();

    const task = "자재 반입 계획 1월 8일까지 제출 바람";
    await a.getByRole("checkbox", { name: `Done: ${task}` }).click({ timeout: 30_000 });
    await expect
      .poll(async () => (await server.sql(`select status from public.meeting_tasks where project_id = '${projectId}'`)).trim(), { timeout: 30_000 })
      .toBe("done");

    await a.goto(server.webOrigin + "/inbox");
    const timeline = a.getByRole("region", { name: "Project timeline" });
    await timeline.getByText(/Decision recorded · 거푸집 해체는 12월 24일로 확정함/).waitFor({ timeout: 30_000 });
  });

  it("counts B's assigned action on B's bell, and B accepts it from the inbox", async () => {
    const projectId = projectPath.split("/")[2]!;
    const action = (await server.sql(`insert into public.project_actions (project_id, title, assignee_id, created_by)
      select '${projectId}', '배관 점검 회신', b.id, a.id from auth.users a, auth.users b
       where a.email = '${emailA}' and b.email = '${emailB}' returning action_id`)).split("\n")[0]!.trim();
    await b.goto(server.webOrigin + "/");
    const badge = b.getByRole("button", { name: "Notifications" }).locator(".nt-bell__count");
    await expect.poll(() => badge.textContent(), { timeout: 30_000 }).toBe("1");

    await b.getByRole("button", { name: "Notifications" }).click();
    await b.locator(".nt-todo").click();
    const mine = b.getByRole("region", { name: "My actions" });
    await mine.getByText("배관 점검 회신").waitFor({ timeout: 30_000 });
    await mine.getByRole("button", { name: "Accept" }).click();
    await expect
      .poll(async () => (await server.sql(`select status from public.project_actions where action_id = '${action}'`)).trim(), { timeout: 30_000 })
      .toBe("accepted");
    await mine.getByText("Accepted", { exact: true }).waitFor({ timeout: 30_000 });
    // An accepted action is still B's to do: the bell keeps counting it, as the inbox lists it.
    await b.goto(server.webOrigin + "/");
    await expect.poll(() => badge.textContent(), { timeout: 30_000 }).toBe("1");
    await server.sql(`update public.project_actions set status = 'cancelled' where action_id = '${action}'`);
    await b.reload();
    await b.getByRole("button", { name: "Notifications" }).waitFor({ timeout: 30_000 });
    await expect.poll(() => badge.count(), { timeout: 30_000 }).toBe(0);
  });

  it("in Korean, A mentions B, whose bell shows the mention and opens the channel on it", async () => {
    await Promise.all([setLang(a, "ko"), setLang(b, "ko")]);
    try {
      await a.goto(server.webOrigin + sheetPath);
      await b.goto(server.webOrigin + "/");
      const koChat = (page: Page) => page.getByRole("dialog", { name: "프로젝트 채팅" });
      await a.getByRole("button", { name: "프로젝트 채팅" }).click({ timeout: 30_000 });
      await koChat(a).getByRole("button", { name: /일반/ }).first().waitFor({ timeout: 30_000 });
      await koChat(a).getByRole("textbox").fill(`@chat-b-${stamp}`);
      await koChat(a).getByRole("listbox", { name: "멘션할 멤버" }).getByRole("option").first().click();
      await koChat(a).getByRole("textbox").pressSequentially("배근 검측 요청드립니다");
      await koChat(a).getByRole("button", { name: "보내기", exact: true }).click();
      await koChat(a).getByText("배근 검측 요청드립니다").waitFor({ timeout: 30_000 });

      await b.getByRole("button", { name: "알림" }).click({ timeout: 30_000 });
      await b.locator(".nt-item--unread", { hasText: "멘션" }).locator(".nt-item__open").first().click({ timeout: 30_000 });
      await koChat(b).getByText("배근 검측 요청드립니다").waitFor({ timeout: 30_000 });
    } finally {
      await Promise.all([setLang(a, "en"), setLang(b, "en")]);
    }
  });

  it("in Korean, attaches a drawing location in A's editor; B's chip opens that sheet", async () => {
    const koChat = (page: Page) => page.getByRole("dialog", { name: "프로젝트 채팅" });
    await Promise.all([setLang(a, "ko"), setLang(b, "ko")]);
    try {
      await a.goto(server.webOrigin + sheetPath);
      await b.goto(server.webOrigin + "/");
      await a.locator("canvas[data-editor-canvas]").waitFor({ timeout: 30_000 });
      await a.getByRole("button", { name: "프로젝트 채팅" }).click({ timeout: 30_000 });
      await koChat(a).getByRole("button", { name: /일반/ }).first().waitFor({ timeout: 30_000 });
      await koChat(a).getByRole("button", { name: "도면 위치 첨부" }).click({ timeout: 30_000 });
      await a.getByText("도면에서 공유할 위치를 클릭하세요 · Esc 로 취소").waitFor();
      const box = (await a.locator("canvas[data-editor-canvas]").boundingBox())!;
      await a.mouse.click(box.x + box.width * 0.45, box.y + box.height * 0.35);
      // The English step's message shows the same chip in Korean now: wait for the composer's own.
      await koChat(a).locator(".ch-composer").getByText(/📍 도면 위치 · 1쪽/).waitFor({ timeout: 30_000 });
      await koChat(a).getByRole("textbox").fill("여기 누수 흔적");
      await koChat(a).getByRole("button", { name: "보내기", exact: true }).click();
      const refs = `select count(*) from public.message_drawing_refs r join public.messages m on m.id = r.message_id where m.body = '여기 누수 흔적'`;
      await expect.poll(async () => (await server.sql(refs)).trim(), { timeout: 30_000 }).toBe("1");

      await b.getByRole("button", { name: "프로젝트 채팅" }).click({ timeout: 30_000 });
      await koChat(b).getByRole("button", { name: /일반/ }).first().waitFor({ timeout: 30_000 });
      const message = koChat(b).locator(".ch-msg", { hasText: "여기 누수 흔적" });
      await message.getByRole("button", { name: /📍 도면 위치 · 1쪽/ }).click({ timeout: 30_000 });
      await b.waitForURL((url) => url.pathname === sheetPath, { timeout: 30_000 });
      await b.locator("canvas[data-editor-canvas]").waitFor({ timeout: 30_000 });
    } finally {
      await Promise.all([setLang(a, "en"), setLang(b, "en")]);
    }
  });

  it("in Korean, B, a reviewer, approves A's published markup named by a typed pin prefix", async () => {
    const sheetId = sheetPath.split("/").pop()!;
    const koChat = (page: Page) => page.getByRole("dialog", { name: "프로젝트 채팅" });
    const live = `from public.markups where sheet_id = '${sheetId}' and deleted_at is null and visibility = 'published'`;
    const before = (await server.sql(`select coalesce(string_agg(quote_literal(ann_id), ','), 'null') ${live}`)).trim();
    await Promise.all([setLang(a, "ko"), setLang(b, "ko")]);
    try {
      await a.goto(server.webOrigin + sheetPath);
      await b.goto(server.webOrigin + "/");
      await a.locator("canvas[data-editor-canvas]").waitFor({ timeout: 30_000 });
      const fresh = `select ann_id ${live} and ann_id not in (${before}) limit 1`;
      await drawRectangle(a, 0.2, 0.3);
      await expect.poll(async () => (await server.sql(fresh)).trim(), { timeout: 30_000 }).not.toBe("");
      const annId = (await server.sql(fresh)).trim();

      await a.getByRole("button", { name: "프로젝트 채팅" }).click({ timeout: 30_000 });
      await koChat(a).getByRole("textbox").fill(`[pin:${sheetId},0,20,20,${annId}] 검토 승인 요청`);
      await koChat(a).getByRole("button", { name: "보내기", exact: true }).click({ timeout: 30_000 });

      await b.getByRole("button", { name: "프로젝트 채팅" }).click({ timeout: 30_000 });
      const message = koChat(b).locator(".ch-msg", { hasText: "검토 승인 요청" });
      await message.getByRole("button", { name: "승인", exact: true }).click({ timeout: 30_000 });
      await message.getByText("승인했습니다").waitFor({ timeout: 30_000 });
      const review = `select review_status from public.markups where sheet_id = '${sheetId}' and ann_id = '${annId}'`;
      await expect.poll(async () => (await server.sql(review)).trim(), { timeout: 30_000 }).toBe("approved");
    } finally {
      await Promise.all([setLang(a, "en"), setLang(b, "en")]);
    }
  });

  /** A's Korean meetings screen with its new-minutes dialog open. */
  const openKoreanMinutesForm = async () => {
    await a.goto(server.webOrigin + `${projectPath}/meeting`);
    await a.getByRole("heading", { name: "회의", exact: true }).waitFor({ timeout: 30_000 });
    await a.getByRole("button", { name: "새 회의록" }).first().click();
    return a.getByRole("dialog", { name: "새 회의록" });
  };

  it("in Korean, turns A's minutes from a text file into a decision on the timeline and an action item A ticks off", async () => {
    const projectId = projectPath.split("/")[2]!;
    await setLang(a, "ko");
    try {
      const form = await openKoreanMinutesForm();
      const minutes = "1. 슬래브 타설은 12월 29일로 확정함.\n- 철근 검수 보고서 1월 6일까지 제출 바람\n";
      await a.locator('input[type="file"][accept*=".txt"]').setInputFiles({ name: "공정회의.txt", mimeType: "text/plain", buffer: Buffer.from(minutes) });
      await expect.poll(() => form.getByRole("textbox", { name: "제목" }).inputValue(), { timeout: 30_000 }).toBe("공정회의");
      await form.getByRole("button", { name: "등록", exact: true }).click();

      const meeting = a.getByRole("dialog", { name: "공정회의" });
      await meeting.getByRole("button", { name: "AI 분석" }).click({ timeout: 30_000 });
      await meeting.getByRole("button", { name: "결정으로 기록" }).click({ timeout: 30_000 });
      await meeting.getByText("결정으로 기록됨").waitFor({ timeout: 30_000 });
      await meeting.getByRole("button", { name: "실행항목으로 등록" }).click();
      await meeting.getByText("실행항목으로 등록됨").waitFor({ timeout: 30_000 });
      await meeting.getByRole("button", { name: "닫기", exact: true }).click();

      const task = "철근 검수 보고서 1월 6일까지 제출 바람";
      await a.getByRole("checkbox", { name: `완료: ${task}` }).click({ timeout: 30_000 });
      await expect
        .poll(async () => (await server.sql(`select status from public.meeting_tasks where project_id = '${projectId}' and title = '${task}'`)).trim(), { timeout: 30_000 })
        .toBe("done");

      await a.goto(server.webOrigin + "/inbox");
      const timeline = a.getByRole("region", { name: "프로젝트 기록" });
      await timeline.getByText(/결정 기록 · 슬래브 타설은 12월 29일로 확정함/).waitFor({ timeout: 30_000 });
    } finally {
      await setLang(a, "en");
    }
  });

  it("in Korean, accepts an issue proposed from A's minutes onto the drawing, listed under the inbox's recent activity", async () => {
    const projectId = projectPath.split("/")[2]!;
    await setLang(a, "ko");
    try {
      const form = await openKoreanMinutesForm();
      await form.getByRole("textbox", { name: "제목" }).fill("욕실 점검 회의");
      await form.getByRole("textbox", { name: "회의록", exact: true }).fill("- 3층 욕실 방수층 누수 보수 필요\n");
      await form.getByRole("button", { name: "등록", exact: true }).click();

      const meeting = a.getByRole("dialog", { name: "욕실 점검 회의" });
      await meeting.getByRole("button", { name: "AI 분석" }).click({ timeout: 30_000 });
      await meeting.getByRole("button", { name: "이슈로 등록" }).click({ timeout: 30_000 });
      const accept = a.getByRole("dialog", { name: "이슈로 등록" });
      await accept.getByRole("combobox").first().selectOption({ index: 1 });
      await accept.getByRole("button", { name: "이슈로 등록" }).click();
      await meeting.getByText("이슈로 등록됨").waitFor({ timeout: 30_000 });
      const issues = `select count(*) from public.issues where project_id = '${projectId}' and title like '%욕실 방수층 누수%'`;
      await expect.poll(async () => (await server.sql(issues)).trim(), { timeout: 30_000 }).toBe("1");
      await meeting.getByRole("button", { name: "닫기", exact: true }).click();

      await a.goto(server.webOrigin + "/inbox");
      const recent = a.getByRole("region", { name: "최근 활동" });
      await recent.getByText(/검측 #\d+ .*욕실 방수층 누수/).waitFor({ timeout: 30_000 });
      await recent.getByRole("button", { name: /욕실 방수층 누수/ }).click();
      await a.waitForURL((url) => url.pathname.startsWith(projectPath), { timeout: 30_000 });
    } finally {
      await setLang(a, "en");
    }
  });

  it("in Korean, B's bell counts the action assigned to B as the inbox lists it, and B accepts it there", async () => {
    const projectId = projectPath.split("/")[2]!;
    const action = (await server.sql(`insert into public.project_actions (project_id, title, assignee_id, created_by)
      select '${projectId}', '배수관 교체 확인', b.id, a.id from auth.users a, auth.users b
       where a.email = '${emailA}' and b.email = '${emailB}' returning action_id`)).split("\n")[0]!.trim();
    await setLang(b, "ko");
    try {
      await b.goto(server.webOrigin + "/");
      const bell = b.getByRole("button", { name: "알림" });
      const badge = bell.locator(".nt-bell__count");
      await expect.poll(() => badge.textContent(), { timeout: 30_000 }).toBe("1");
      await bell.click();
      await b.locator(".nt-todo").click();
      const mine = b.getByRole("region", { name: "내 할 일" });
      const row = mine.locator("li", { hasText: "배수관 교체 확인" });
      await row.getByText("배정됨", { exact: true }).waitFor({ timeout: 30_000 });
      await expect.poll(() => mine.locator("li").count(), { timeout: 30_000 }).toBe(1);
      await row.getByRole("button", { name: "수락", exact: true }).click({ timeout: 30_000 });
      await expect
        .poll(async () => (await server.sql(`select status from public.project_actions where action_id = '${action}'`)).trim(), { timeout: 30_000 })
        .toBe("accepted");
      await row.getByText("수락됨", { exact: true }).waitFor({ timeout: 30_000 });
      await b.goto(server.webOrigin + "/");
      await expect.poll(() => badge.textContent(), { timeout: 30_000 }).toBe("1");
    } finally {
      await server.sql(`update public.project_actions set status = 'cancelled' where action_id = '${action}'`);
      await setLang(b, "en");
    }
  });

  it("shows A an issued API token once: after its dialog closes it is nowhere in the page or its storage", async () => {
    await a.goto(server.webOrigin + "/profile/integrations");
    await a.getByRole("textbox", { name: "Agent name (e.g. office automation)" }).fill("도로 에이전트");
    await a.getByRole("button", { name: "Create agent" }).click();
    await a.getByText("Agent created").first().waitFor({ timeout: 30_000 });
    await a.getByPlaceholder("e.g. office PC MCP").fill("도로 토큰");
    await a.getByRole("button", { name: "Issue", exact: true }).click();
    const dialog = a.getByRole("dialog", { name: "Token issued" });
    const token = ((await dialog.getByTestId("issued-token").textContent({ timeout: 30_000 })) ?? "").trim();
    expect(token).toMatch(/^nvt_/);
    await dialog.getByRole("button", { name: "Done", exact: true }).click();
    await dialog.waitFor({ state: "detached" });
    const traces = await a.evaluate(
      (secret) => [document.body.innerHTML, JSON.stringify(localStorage), JSON.stringify(sessionStorage)].some((place) => place.includes(secret)),
      token,
    );
    expect(traces).toBe(false);
  });

  it("shows A's invitation code once and a fresh one on copy; B joins with it and, as admin, cannot remove the owner", async () => {
    await a.goto(server.webOrigin + "/profile/org");
    await a.getByRole("textbox", { name: "Organisation name" }).fill("도로 건설");
    await a.getByRole("button", { name: "Create", exact: true }).click();
    await a.getByText("Organisation created").first().waitFor({ timeout: 30_000 });
    await a.getByRole("textbox", { name: "E-mail to invite" }).fill(`  ${emailB.toUpperCase()} `);
    await a.getByRole("combobox", { name: "Invite members" }).selectOption("admin");
    await a.getByRole("button", { name: "Invite", exact: true }).click();
    const invitation = a.locator(`li[data-invitation="${emailB}"]`);
    const first = ((await invitation.getByTestId("org-invitation-code").textContent({ timeout: 30_000 })) ?? "").trim();
    expect(first).not.toBe("");

    await a.reload();
    await invitation.waitFor({ timeout: 30_000 });
    expect(await invitation.getByTestId("org-invitation-code").count()).toBe(0);
    await invitation.getByRole("button", { name: /^(Copy code|Copied)$/ }).click();
    await screensAtWidths(a, "org-code-confirm-en");
    await a.getByRole("button", { name: "Issue new code" }).click();
    const code = invitation.getByTestId("org-invitation-code");
    await code.waitFor({ timeout: 30_000 });
    const fresh = ((await code.textContent()) ?? "").trim();
    expect(fresh).not.toBe(first);
    await screensAtWidths(a, "org-code-new-en");

    await b.goto(server.webOrigin + "/profile/org");
    const join = b.getByRole("textbox", { name: "Join with an invitation code" });
    await join.fill(fresh);
    await b.getByRole("button", { name: "Join", exact: true }).click();
    await b.getByText("You joined the organisation").first().waitFor({ timeout: 30_000 });
    const ownerRow = b.locator('li[data-member-role="owner"]');
    await b.locator('li[data-member-role="admin"]').getByRole("button", { name: "Leave" }).waitFor({ timeout: 30_000 });
    await ownerRow.waitFor();
    expect(await ownerRow.getByRole("button").count()).toBe(0);
  });
});
