import { PDFDocument } from "pdf-lib";
import { describe, expect, it, vi } from "vitest";
import { testMarkup } from "../../markups/testMarkup";
import { KO_DICTIONARY } from "../../text/dictionary";
import { saveMarkupsNow, type ExplicitSaveInput } from "./explicitSave";
import { SaveScheduler } from "./saveScheduler";

const PNG = Uint8Array.from(atob("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEUlEQVR4nGP4z8AARGDiPwMAHfAD/aAzCYkAAAAASUVORK5CYII="), (c) => c.charCodeAt(0));
const mine = testMarkup({ id: "mine", visibility: "published" });
const theirs = testMarkup({ id: "theirs", author: "other" });

function input(fields: Partial<ExplicitSaveInput> = {}) {
  const scheduler = new SaveScheduler({ current: () => null, setStatus: () => {}, onSaved: () => {}, onFailed: () => {} });
  const serialize = vi.fn(async (pdf: Uint8Array, _markups: readonly unknown[]) => pdf);
  const saveFile = vi.fn(async () => true);
  const value: ExplicitSaveInput = {
    props: {},
    scheduler,
    sessionActive: false,
    all: [mine, theirs],
    own: [mine],
    loadComplete: true,
    file: { fileName: "Plan.PNG", bytes: PNG },
    serialize,
    adapter: { kind: "web" as const, saveFile },
    dictionary: KO_DICTIONARY,
    ...fields,
  };
  return { value, serialize, saveFile, scheduler };
}

describe("saveMarkupsNow", () => {
  it("saves a PNG drawing as a one-page PDF named after it, with every author's markups", async () => {
    const h = input();
    await expect(saveMarkupsNow(h.value)).resolves.toBe("저장 완료 — 웹 (2개 마크업)");
    const [name, bytes] = h.saveFile.mock.calls[0] as unknown as [string, Uint8Array];
    expect(name).toBe("Plan_marked.pdf");
    expect((await PDFDocument.load(bytes)).getPageCount()).toBe(1);
    expect(h.serialize.mock.calls[0]![1]).toEqual([mine, theirs]);
  });

  it.each(["Scan.gif", "Scan.BMP"])("saves %s as an image wrapped into a page, not as PDF bytes", async (fileName) => {
    // Chromium re-encodes the image through a canvas; here the canvas hands back the PNG.
    vi.stubGlobal("createImageBitmap", vi.fn(async () => ({ width: 2, height: 2, close: () => {} })));
    vi.stubGlobal(
      "OffscreenCanvas",
      class {
        getContext = () => ({ drawImage: () => {} });
        convertToBlob = async () => new Blob([PNG], { type: "image/png" });
      },
    );
    try {
      const h = input({ file: { fileName, bytes: new Uint8Array([0x47, 0x49, 0x46, 0x38]) } });
      await expect(saveMarkupsNow(h.value)).resolves.toBe("저장 완료 — 웹 (2개 마크업)");
      const [, bytes] = h.saveFile.mock.calls[0] as unknown as [string, Uint8Array];
      expect((await PDFDocument.load(bytes)).getPageCount()).toBe(1);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("clears the status when the save dialog is cancelled, and reports failures", async () => {
    const cancelled = input();
    cancelled.saveFile.mockResolvedValueOnce(false);
    await expect(saveMarkupsNow(cancelled.value)).resolves.toBeNull();
    const failing = input({ serialize: async () => Promise.reject(new Error("디스크 가득 참")) });
    await expect(saveMarkupsNow(failing.value)).resolves.toBe("저장 실패: 디스크 가득 참");
  });

  it("sends only own markups to table storage and makes them the baseline", async () => {
    const onPersistMarkups = vi.fn(async () => undefined);
    const h = input({ props: { onPersistMarkups, onSaveToSheet: vi.fn() } });
    await expect(saveMarkupsNow(h.value)).resolves.toBe("프로젝트에 저장됨 (1개 저장 · 게시 1개)");
    expect(onPersistMarkups).toHaveBeenCalledWith([mine], []);
    expect(h.scheduler.lastSavedIds()).toEqual(["mine"]);
  });

  it("shares what it saves during a live session, as the autosave would", async () => {
    const onPersistMarkups = vi.fn(async () => undefined);
    const onAutoShareMarkups = vi.fn(async () => undefined);
    const props = { onPersistMarkups, onAutoShareMarkups, onSaveToSheet: vi.fn() };
    await saveMarkupsNow(input({ props, sessionActive: true }).value);
    expect(onAutoShareMarkups).toHaveBeenCalledWith([mine], []);
    expect(onPersistMarkups).not.toHaveBeenCalled();
    await saveMarkupsNow(input({ props }).value);
    expect(onPersistMarkups).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["holds back while the markups still load", { onLoadMarkups: vi.fn(), onPersistMarkups: vi.fn() }, false, "마크업 동기화가 끝나지 않아 저장을 보류했습니다 — 잠시 후 다시 저장해 주세요"],
    ["saves offline to this device", { online: false, onPersistOfflineMarkups: vi.fn(async () => undefined), onPersistMarkups: vi.fn() }, true, "이 기기에 저장됨 — 온라인이 되면 동기화됩니다"],
    ["bakes into the sheet without table storage", { onSaveToSheet: vi.fn(async () => undefined) }, true, "프로젝트에 저장됨 (2개 마크업)"],
  ])("%s", async (_name, props, loadComplete, expected) => {
    await expect(saveMarkupsNow(input({ props, loadComplete }).value)).resolves.toBe(expected);
  });
});
