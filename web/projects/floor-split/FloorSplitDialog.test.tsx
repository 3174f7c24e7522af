import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { PDFDocument } from "pdf-lib";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LangContext } from "../../text/lang";
import { FloorSplitDialog, type FloorSplitSubmission } from "./FloorSplitDialog";

vi.mock("../service/page-thumbnails", () => ({ renderPdfThumbnail: async () => "data:image/png;base64,UEFHRQ==" }));
vi.mock("../../assistant/token", () => ({ sessionTokenSource: () => async () => "user-token" }));

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function pdfOf(pages: number): Promise<File> {
  const doc = await PDFDocument.create();
  for (let i = 0; i < pages; i++) doc.addPage([200, 100]);
  return new File([(await doc.save()) as BlobPart], "평면도 세트.PDF", { type: "application/pdf" });
}

function open(onSubmit = vi.fn()) {
  render(
    <LangContext.Provider value={{ lang: "ko", setLang: () => undefined }}>
      <FloorSplitDialog open projectId="p1" onClose={() => undefined} onSubmit={onSubmit} />
    </LangContext.Provider>,
  );
  return onSubmit;
}

const choose = (file: File) => fireEvent.change(screen.getByTestId("floor-split-input"), { target: { files: [file] } });
const page = (n: number) => document.querySelector<HTMLElement>(`[data-page-index="${n - 1}"]`)!;

describe("the floor split dialog", () => {
  it("splits a 12-page PDF, takes the AI's answer for unconfirmed pages only, and hands named one-page files to the upload", async () => {
    const onSubmit = open();
    choose(await pdfOf(12));
    await waitFor(() => expect(document.querySelectorAll("[data-page-index]")).toHaveLength(12));
    expect((within(page(1)).getByRole("textbox") as HTMLInputElement).value).toBe("평면도 세트 01");
    expect((within(page(12)).getByRole("textbox") as HTMLInputElement).value).toBe("평면도 세트 12");
    expect(screen.getByText("12페이지 남음")).toBeTruthy();

    fireEvent.click(within(page(1)).getByRole("button", { name: "지상 1층" }));
    const fetch = vi.fn(async (_url: string, _init: RequestInit) =>
      Response.json({
        pages: [
          { index: 0, title: "무시", floors: ["3F"], kind: "floor_plan", confidence: 0.9 },
          { index: 1, title: " 지하 평면 ", floors: ["B7", "B3"], kind: "floor_plan", confidence: 0.4 },
          { index: 2, title: "A-A 단면", floors: ["2F"], kind: "section" },
        ],
      }),
    );
    vi.stubGlobal("fetch", fetch);
    fireEvent.click(screen.getByRole("button", { name: "AI로 층 추천" }));
    await screen.findByText("AI 추천 (낮은 확신)");

    const [url, init] = fetch.mock.calls[0]!;
    expect(url).toBe("http://127.0.0.1:8080/api/ax/floor-suggest");
    expect(init.headers).toMatchObject({ Authorization: "Bearer user-token" });
    const body = JSON.parse(init.body as string) as { projectId: string; pages: { index: number; imageBase64: string }[] };
    expect(body.projectId).toBe("p1");
    expect(body.pages[11]).toEqual({ index: 11, imageBase64: "UEFHRQ==" });

    expect(within(page(1)).getByText("결정됨")).toBeTruthy();
    expect(within(page(1)).getByRole("button", { name: "지상 3층" }).getAttribute("aria-pressed")).toBe("false");
    expect((within(page(2)).getByRole("textbox") as HTMLInputElement).value).toBe("지하 평면");
    expect((screen.getByRole("spinbutton", { name: "지하" }) as HTMLInputElement).value).toBe("3");
    expect((within(page(3)).getByRole("textbox") as HTMLInputElement).value).toBe("A-A 단면");
    expect(within(page(3)).getByText("AI 추천")).toBeTruthy();
    expect(within(page(3)).getByRole("button", { name: "참고" }).getAttribute("aria-pressed")).toBe("true");

    const submit = () => screen.getByRole("button", { name: "12개 도면 올리기" }) as HTMLButtonElement;
    expect(submit().disabled).toBe(true);
    fireEvent.click(within(page(2)).getByRole("button", { name: "추천 수락" }));
    fireEvent.click(within(page(3)).getByRole("button", { name: "추천 수락" }));
    for (let n = 4; n <= 12; n++) fireEvent.click(within(page(n)).getByRole("button", { name: "참고" }));
    fireEvent.change(within(page(4)).getByRole("textbox"), { target: { value: "A-A 단면" } });
    expect(submit().disabled).toBe(false);
    fireEvent.click(submit());

    const sent = onSubmit.mock.calls[0]![0] as FloorSplitSubmission;
    expect(sent.setName).toBe("평면도 세트");
    expect(sent.files.map((f) => f.name).slice(0, 4)).toEqual(["평면도 세트 01.pdf", "지하 평면.pdf", "A-A 단면.pdf", "A-A 단면 (2).pdf"]);
    expect(sent.floorByIndex).toMatchObject({ 0: "1F", 1: "B3", 2: null, 3: null });
    const single = await PDFDocument.load(await sent.files[1]!.arrayBuffer());
    expect(single.getPageCount()).toBe(1);
  });

  it("refuses a file that is not a PDF and says why an encrypted one cannot be read", async () => {
    open();
    choose(new File(["x"], "notes.txt", { type: "text/plain" }));
    await screen.findByText("PDF 파일만 나눌 수 있습니다");
    const encrypted = new File(
      ["%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n3 0 obj<</Filter/Standard/V 1/R 2/O(x)/U(y)/P -4>>endobj\ntrailer<</Root 1 0 R/Encrypt 3 0 R>>\n%%EOF"],
      "locked.pdf",
      { type: "application/pdf" },
    );
    choose(encrypted);
    await screen.findByText("PDF를 읽지 못했습니다 (encrypted pdf)");
  });
});
