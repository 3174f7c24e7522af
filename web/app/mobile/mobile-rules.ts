// The mobile shell's decisions as plain functions: the starting language, whether a sheet
// card opens, who may answer an RFI, which sheet a record points at and the tab badge.
import type { Lang } from "../../text/language";
import type { ProjectView, SheetView } from "../../projects/service";

/** The device's language: Korean when it begins with "ko" or is unknown, else English. */
export function deviceLang(browserLang: string | null | undefined): Lang {
  if (!browserLang) return "ko";
  return browserLang.toLowerCase().startsWith("ko") ? "ko" : "en";
}

/** The stored choice when the user ever made one, else the device's language. */
export function initialMobileLang(stored: Lang | null, browserLang: string | null | undefined): Lang {
  return stored ?? deviceLang(browserLang);
}

export type SheetBlock = "ifcUnsupported" | "notSaved" | "notReady";

/** Why a sheet card stays shut, or null when it opens. */
export function sheetOpenBlock(sheet: Pick<SheetView, "opensEditor" | "fileType">, online: boolean, pinned: boolean): SheetBlock | null {
  if (sheet.fileType === "ifc") return "ifcUnsupported";
  if (!online && !pinned) return "notSaved";
  if (!sheet.opensEditor) return "notReady";
  return null;
}

/** Whether the pin button is offered for the sheet at all. */
export function sheetPinnable(sheet: Pick<SheetView, "opensEditor" | "fileType">): boolean {
  return sheet.fileType !== "ifc" && sheet.opensEditor;
}

const ANSWERING_ROLES = new Set(["owner", "editor"]);
const ANSWERABLE_STATUSES = new Set(["open", "inReview"]);

export function canAnswerRfi(role: string | null | undefined, status: string): boolean {
  return ANSWERING_ROLES.has(role ?? "") && ANSWERABLE_STATUSES.has(status);
}

/**
 * The project's sheet a record points at: that sheet, else the current sheet of the same
 * number (the record sits on an older version); `readSheetNo` asks the backend.
 */
export async function findRecordSheet(
  project: Pick<ProjectView, "sheets">,
  sheetId: string | null | undefined,
  readSheetNo: (sheetId: string) => Promise<string | null>,
): Promise<SheetView | null> {
  if (!sheetId) return null;
  const direct = project.sheets.find((s) => s.id === sheetId);
  if (direct) return direct;
  const sheetNo = await readSheetNo(sheetId).catch(() => null);
  if (!sheetNo) return null;
  return project.sheets.find((s) => s.sheetNo === sheetNo && s.isCurrent) ?? null;
}

export function badgeText(unread: number): string | null {
  if (unread <= 0) return null;
  return unread > 99 ? "99+" : String(unread);
}
