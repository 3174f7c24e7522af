import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { DrawingDocument } from "../../documents/drawingDocument";
import { LangContext } from "../../text/lang";
import type { SheetVersionEntry } from "../service/types";
import { Timelapse } from "./Timelapse";

const raster = () => ({ data: new Uint8ClampedArray(40 * 20 * 4).fill(255), width: 40, height: 20 });
vi.mock("./compare-raster", () => ({ comparePair: vi.fn(async () => ({ before: raster(), after: raster() })) }));
vi.mock("../service/sheet-files", () => ({ readSheetFile: vi.fn(async () => new File([new Uint8Array([1])], "v.pdf")) }));

afterEach(cleanup);

const version = (n: number, storagePath: string | null = `p/s${n}.pdf`) => ({ id: `s${n}`, versionNo: n, storagePath, fileType: "pdf" }) as SheetVersionEntry;
const close = vi.fn();
const opener = { open: vi.fn(async () => ({ close }) as unknown as DrawingDocument), dispose: vi.fn() };

function show(versions: readonly SheetVersionEntry[] | "unreadable", onFrame = vi.fn()) {
  return render(
    <LangContext.Provider value={{ lang: "ko", setLang: () => undefined }}>
      <Timelapse versions={versions} sensitivity={160} comparing={false} firstPageOnly={false} stopSignal={0} opener={opener} onFrame={onFrame} />
    </LangContext.Provider>,
  );
}

describe("the timelapse", () => {
  it("plays the last 7 of 9 steps and says how many were left out", () => {
    show(Array.from({ length: 10 }, (_, i) => version(i + 1)));
    expect(screen.getByRole("button", { name: "재생 (7단계)" })).toBeTruthy();
    expect(screen.getByText("앞의 2단계는 생략합니다")).toBeTruthy();
  });

  it("steps over a version without a file, paints the step, ends, and closes what it opened when it goes", async () => {
    const onFrame = vi.fn();
    const { unmount } = show([version(1), version(2, null), version(3)], onFrame);
    fireEvent.click(screen.getByRole("button", { name: "재생 (1단계)" }));
    await screen.findByText("1/1 · v1→v3 (1개 건너뜀) · 끝");
    expect(onFrame).toHaveBeenCalledTimes(1);
    expect(opener.open).toHaveBeenCalledTimes(2);
    unmount();
    await vi.waitFor(() => expect(close).toHaveBeenCalledTimes(2));
  });

  it.each<[string, readonly SheetVersionEntry[] | "unreadable", string]>([
    ["an unreadable list", "unreadable", "판 목록을 읽지 못했습니다"],
    ["one readable version of two", [version(1), version(2, null)], "읽을 수 있는 판이 하나뿐입니다 (다른 판 1개)"],
    ["a single version", [version(1)], "재생할 판이 없습니다"],
  ])("explains %s", (_case, versions, text) => {
    show(versions);
    expect(screen.getByText(text)).toBeTruthy();
  });
});
