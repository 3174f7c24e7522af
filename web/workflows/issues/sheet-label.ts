// Which drawing an issue sits on, as a label.
import { sheetOfRecord, type SheetIndex } from "../records/sheet-index";

export function issueSheetLabel(issue: { readonly sheet_id: string; readonly chain_id: string }, index: SheetIndex): string {
  const sheet = sheetOfRecord(issue, index);
  if (!sheet) return issue.chain_id.slice(0, 8);
  return sheet.code || sheet.sheetNo || sheet.name;
}
