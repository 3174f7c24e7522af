import { renderHook, act } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { calibrateFromScale } from "../../markups/calibration";
import { EN_DICTIONARY, KO_DICTIONARY } from "../../text/dictionary";
import { platformLabel, statusLineParts } from "./statusLine";
import { useTabletLayout } from "./useTabletLayout";

const base = { message: "", selectedCount: 0, ready: false, calibration: undefined, shownMarkups: 0, collab: null };

describe("status line", () => {
  it("names the platform in the shown language", () => {
    expect([
      platformLabel({ kind: "web", prefersTouch: false }, KO_DICTIONARY),
      platformLabel({ kind: "desktop", prefersTouch: true }, EN_DICTIONARY),
    ]).toEqual(["웹", "Desktop · Touch"]);
  });

  it("shows the open hint alone before a document is ready", () => {
    expect(statusLineParts(base, KO_DICTIONARY)).toEqual(["PDF를 열어 시작하세요"]);
  });

  it("lists selection, scale, markups and collaboration in order", () => {
    const parts = statusLineParts(
      { message: "저장 중...", selectedCount: 2, ready: true, calibration: calibrateFromScale("1:100"), shownMarkups: 1200, collab: { online: 3, canComment: false } },
      KO_DICTIONARY,
    );
    expect(parts[0]).toBe("저장 중...");
    expect(parts[1]).toBe("2개 선택됨");
    expect(parts[2]).toMatch(/^축척 1:100 \(0\.028 pt\/mm\)$/);
    expect(parts.slice(3)).toEqual(["마크업 1,200개", "협업 중 · 3명 접속 · 읽기 전용"]);
    expect(statusLineParts({ ...base, ready: true, shownMarkups: 1 }, EN_DICTIONARY)).toEqual(["Open a PDF to start", "⚠ No scale set", "1 markup"]);
  });
});

describe("tablet layout", () => {
  it("is the tablet layout below 1280 px, rechecked on resize", () => {
    window.innerWidth = 1279;
    const { result } = renderHook(() => useTabletLayout());
    expect(result.current).toBe(true);
    act(() => {
      window.innerWidth = 1280;
      window.dispatchEvent(new Event("resize"));
    });
    expect(result.current).toBe(false);
  });
});
