import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startLocalEditorBrowser, type LocalEditorBrowser } from "../support/localEditorBrowser";
import { editorSheetPdf } from "../support/editorSheet";

// The tool chest and the title block panel of the local-only editor in real Chromium.

let browser: LocalEditorBrowser;
let origin: string;
let page: Page;

beforeAll(async () => {
  browser = await startLocalEditorBrowser("editor-library");
  ({ origin, page } = browser);
});

afterAll(() => browser?.close());

const statusLine = () => page.locator("footer[role=status]").innerText();
const waitFor = (text: string) => expect.poll(statusLine, { timeout: 20_000 }).toContain(text);

async function openView(item: string) {
  await page.getByRole("button", { name: "도구 · 뷰" }).click();
  await page.getByRole("menuitem", { name: item }).click();
}

describe("tool chest and title block in Chromium", () => {
  it("opens a PDF", async () => {
    await page.goto(origin + "/local");
    const chooser = page.waitForEvent("filechooser");
    await page.getByRole("button", { name: "내 PC에서 열기" }).first().click();
    await (await chooser).setFiles({ name: "test.pdf", mimeType: "application/pdf", buffer: await editorSheetPdf() });
    await waitFor("test.pdf · 1쪽");
  });

  it("arms the count tool with the MEP column subject from the chest", async () => {
    await openView("도구 모음 (Tool Chest)");
    const chest = page.getByRole("dialog", { name: "도구 모음" });
    await chest.getByRole("button", { name: /^설비\/전기 검토/ }).click();
    await chest.getByRole("button", { name: "기둥 카운트" }).click();
    await waitFor("도구 적용됨: 기둥 카운트");
    const bar = page.getByRole("group", { name: "카운트" });
    await bar.getByRole("button", { name: /기둥/, pressed: true }).waitFor();
    expect(await chest.getByRole("button", { name: "기둥 카운트", pressed: true }).count()).toBeGreaterThan(0);
    await chest.getByRole("button", { name: /^최근/ }).waitFor();
    await chest.getByRole("searchbox").fill("cloud");
    await chest.getByText("검색 결과가 없습니다.").waitFor();
  });

  it("validates the title block and previews its rows", async () => {
    await openView("제목란");
    const panel = page.getByRole("dialog", { name: "제목란" });
    expect(await panel.getByRole("alert").getByRole("listitem").allInnerTexts()).toEqual([
      "공사명을 입력해야 합니다.",
      "도면번호를 입력해야 합니다.",
      "도면명을 입력해야 합니다.",
      "작성자를 입력해야 합니다.",
    ]);
    await panel.getByLabel("공사명").fill("노르베인 신축공사");
    await panel.getByLabel("도면명").fill("1층 평면도");
    await panel.getByLabel("도면번호").fill("A-101");
    await panel.getByLabel("작성자").fill("   ");
    expect(await panel.getByRole("alert").getByRole("listitem").allInnerTexts()).toEqual(["작성자를 입력해야 합니다."]);
    await panel.getByLabel("작성자").fill("김민준");
    await panel.getByRole("combobox", { name: "분야" }).selectOption("electrical");
    await panel.getByText("필수 항목이 모두 입력되었습니다.").waitFor();
    const rows = await panel.locator("dl dt, dl dd").allInnerTexts();
    expect(rows.slice(0, 10)).toEqual(["공사명", "노르베인 신축공사", "도면명", "1층 평면도", "도면번호", "A-101", "축척", "1:100", "분야", "전기"]);
  });

  it("finds the three cloud templates by their English names once the page is in English", async () => {
    await page.getByRole("radiogroup", { name: "Language" }).getByRole("radio", { name: "EN" }).click();
    const chest = page.getByRole("dialog", { name: "Tool chest" });
    const search = chest.getByRole("searchbox", { name: "Search tools…" });
    await search.fill("");
    await search.fill("cloud");
    await expect.poll(() => chest.locator("button[aria-pressed]").evaluateAll((tiles) => tiles.map((t) => t.getAttribute("title")))).toEqual([
      "Revision cloud",
      "Structural cloud",
      "Construction cloud",
    ]);
  });
});
