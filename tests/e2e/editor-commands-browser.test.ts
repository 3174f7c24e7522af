import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startLocalEditorBrowser, type LocalEditorBrowser } from "../support/localEditorBrowser";
import { editorSheetPdf, fitScreenPoint } from "../support/editorSheet";

// The editor's commands from real input in the local-only editor: text and callout input,
// editing a text by double-click, the context menus, Escape, copy and paste, delete and undo.

let browser: LocalEditorBrowser;
let origin: string;
let page: Page;

beforeAll(async () => {
  browser = await startLocalEditorBrowser("commands-chromium");
  ({ origin, page } = browser);
});

afterAll(() => browser?.close());

const statusLine = () => page.locator("footer[role=status]").innerText();
const waitFor = (text: string) => expect.poll(statusLine, { timeout: 20_000 }).toContain(text);
const screen = async (point: { x: number; y: number }) => fitScreenPoint((await page.locator("canvas[data-editor-canvas]").boundingBox())!, point);
const editor = () => page.locator("textarea");
const menuItems = async () => (await page.getByRole("menu").getByRole("menuitem").allInnerTexts()).map((text) => text.replace(/\s+/g, " "));
const TEXT_AT = { x: 120, y: 500 };

describe("editor commands in Chromium", () => {
  it("opens a PDF", async () => {
    await page.goto(origin + "/local");
    const chooser = page.waitForEvent("filechooser");
    await page.getByRole("button", { name: "내 PC에서 열기" }).first().click();
    await (await chooser).setFiles({ name: "test.pdf", mimeType: "application/pdf", buffer: await editorSheetPdf() });
    await waitFor("test.pdf · 1쪽");
  });

  it("adds a text where the text tool clicks", async () => {
    await page.keyboard.press("t");
    const at = await screen(TEXT_AT);
    await page.mouse.click(at.x, at.y);
    await expect.poll(() => editor().count()).toBe(1);
    await editor().fill("벽체");
    await editor().press("Enter");
    await waitFor("텍스트를 추가했습니다");
    await waitFor("마크업 1개");
  });

  it("edits the text by double-click with the select tool", async () => {
    await page.keyboard.press("v");
    const at = await screen(TEXT_AT);
    await page.mouse.dblclick(at.x + 2, at.y - 2);
    await expect.poll(() => editor().inputValue()).toBe("벽체");
    await editor().fill("기둥");
    await editor().press("Enter");
    await waitFor("텍스트를 수정했습니다");
    await waitFor("마크업 1개");
  });

  it("right-click on the text: its menu in order, Escape closes only the menu", async () => {
    const at = await screen(TEXT_AT);
    await page.mouse.click(at.x + 2, at.y - 2, { button: "right" });
    await expect.poll(menuItems).toEqual([
      "내용 수정",
      "삭제 Del",
      "복제",
      "복사 ⌘C",
      "도구로 저장",
      "맨 앞으로 ]",
      "맨 뒤로 [",
      "검토 → 승인",
      "검토 → 반려",
      "검토 → 완료",
      "검토 → —",
      "면적 측정",
      "길이 측정",
      "사각형 마크업",
      "텍스트 마크업",
    ]);
    await page.keyboard.press("Escape");
    await expect.poll(() => page.getByRole("menu").count()).toBe(0);
    await waitFor("1개 선택됨");
    await page.mouse.click(at.x + 2, at.y - 2, { button: "right" });
    await page.getByRole("menuitem", { name: "도구로 저장" }).click();
    await waitFor("도구 모음에 저장되었습니다 — 기둥");
  });

  it("copies, pastes as one step, deletes and undoes", async () => {
    await page.keyboard.press("Control+c");
    await waitFor("1개 마크업 복사됨");
    await page.keyboard.press("Control+v");
    await waitFor("1개 마크업을 붙여넣었습니다");
    await waitFor("마크업 2개");
    await page.keyboard.press("Delete");
    await waitFor("삭제됨 (1개)");
    await waitFor("마크업 1개");
    await page.keyboard.press("Control+z");
    await waitFor("마크업 2개");
  });

  it("right-click on paper offers select all, deselect while something is selected and paste, then the tools", async () => {
    const at = await screen({ x: 500, y: 700 });
    await page.mouse.click(at.x, at.y, { button: "right" });
    await expect.poll(menuItems).toEqual(["전체 선택 ⌘A", "붙여넣기 ⌘V", "선택", "면적 측정", "길이 측정", "사각형 마크업", "텍스트 마크업"]);
    await page.getByRole("menuitem", { name: "전체 선택" }).click();
    await waitFor("2개 선택됨");
    await page.mouse.click(at.x, at.y, { button: "right" });
    await page.getByRole("menuitem", { name: "선택 해제" }).click();
    await expect.poll(statusLine).not.toContain("선택됨");
  });

  it("adds a callout from a drag and typed text", async () => {
    await page.keyboard.press("q");
    const from = await screen({ x: 300, y: 600 });
    const to = await screen({ x: 420, y: 660 });
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 5 });
    await page.mouse.up();
    await expect.poll(() => editor().count()).toBe(1);
    await editor().fill("확인 필요");
    await editor().press("Enter");
    await waitFor("말풍선을 추가했습니다");
    await waitFor("마크업 3개");
  });
});
