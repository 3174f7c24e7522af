import { describe, expect, it } from "vitest";
import type { ProjectView, SheetView } from "../../projects/service";
import { badgeText, canAnswerRfi, findRecordSheet, initialMobileLang, sheetOpenBlock } from "./mobile-rules";

describe("the mobile shell's rules", () => {
  it.each([
    ["en", "ko-KR", "en"],
    ["ko", "en-US", "ko"],
    [null, "ko-KR", "ko"],
    [null, "en-US", "en"],
    [null, "", "ko"],
    [null, null, "ko"],
  ] as const)("stored %s on a device in %s starts in %s", (stored, device, expected) => {
    expect(initialMobileLang(stored, device)).toBe(expected);
  });

  it.each([
    // file, type, online, pinned → block
    [true, "pdf", true, false, null],
    [true, "pdf", false, true, null],
    [true, "pdf", false, false, "notSaved"],
    [false, "pdf", true, false, "notReady"],
    [false, "pdf", false, true, "notReady"],
    [true, "ifc", true, true, "ifcUnsupported"],
    [true, "ifc", false, false, "ifcUnsupported"],
    [true, "png", false, true, null],
  ] as const)("a sheet with file %s of type %s, online %s, pinned %s: %s", (opensEditor, fileType, online, pinned, block) => {
    expect(sheetOpenBlock({ opensEditor, fileType }, online, pinned)).toBe(block);
  });

  it.each([
    ["owner", "open", true],
    ["editor", "inReview", true],
    ["editor", "answered", false],
    ["owner", "closed", false],
    ["viewer", "open", false],
    ["reviewer", "open", false],
    [null, "open", false],
  ] as const)("role %s may answer an RFI in %s: %s", (role, status, allowed) => {
    expect(canAnswerRfi(role, status)).toBe(allowed);
  });

  it.each([
    [0, null],
    [1, "1"],
    [99, "99"],
    [100, "99+"],
  ] as const)("%i unread shows %s", (unread, text) => {
    expect(badgeText(unread)).toBe(text);
  });
});

describe("the sheet a record points at", () => {
  const sheet = (id: string, sheetNo: string | null) => ({ id, sheetNo, isCurrent: true }) as SheetView;
  const project = { sheets: [sheet("a2", "A-101"), sheet("b1", "B-200")] } as Pick<ProjectView, "sheets">;
  const numbers: Record<string, string> = { a1: "A-101", x1: "X-900" };
  const readSheetNo = async (id: string) => numbers[id] ?? null;

  it.each([
    ["b1", "b1"],
    ["a1", "a2"],
    ["x1", null],
    ["zz", null],
    [null, null],
  ] as const)("record on %s opens %s", async (sheetId, expected) => {
    expect((await findRecordSheet(project, sheetId, readSheetNo))?.id ?? null).toBe(expected);
  });

  it("a failed number lookup finds nothing instead of failing the tap", async () => {
    await expect(findRecordSheet(project, "a1", () => Promise.reject(new Error("offline")))).resolves.toBeNull();
  });
});
