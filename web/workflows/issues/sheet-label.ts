// Which drawing an issue sits on, as a label and as the sheet to open.
import type { SheetView } from "../../projects/service";

/** The project's current sheets by every version id of their chains (from `sheet_no`). */
export interface SheetIndex {
  readonly bySheetId: ReadonlyMap<string, SheetView>;
}

export function buildSheetIndex(
  current: readonly SheetView[],
  versions: readonly { readonly id: string; readonly sheet_no: string | null }[] = [],
): SheetIndex {
  const byNumber = new Map<string, SheetView>();
  const bySheetId = new Map<string, SheetView>();
  for (const sheet of current) {
    bySheetId.set(sheet.id, sheet);
    if (sheet.sheetNo) byNumber.set(sheet.sheetNo, sheet);
  }
  for (const version of versions) {
    const head = version.sheet_no ? byNumber.get(version.sheet_no) : undefined;
    if (head && !bySheetId.has(version.id)) bySheetId.set(version.id, head);
  }
  return { bySheetId };
}

/** The chain's current sheet, so a pin placed on a superseded version opens the live one. */
export function sheetOfIssue(
  issue: { readonly sheet_id: string; readonly chain_id: string },
  index: SheetIndex,
): SheetView | null {
  return index.bySheetId.get(issue.sheet_id) ?? index.bySheetId.get(issue.chain_id) ?? null;
}

export function issueSheetLabel(issue: { readonly sheet_id: string; readonly chain_id: string }, index: SheetIndex): string {
  const sheet = sheetOfIssue(issue, index);
  if (!sheet) return issue.chain_id.slice(0, 8);
  return sheet.code || sheet.sheetNo || sheet.name;
}
