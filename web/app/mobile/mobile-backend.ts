// What the mobile shell reads from the backend beyond the shared services.
import { supabase } from "../../core/backend/client";

/** The drawing number of any version of a sheet, for records left on an older version. */
export async function readSheetNo(sheetId: string): Promise<string | null> {
  if (!supabase) return null;
  const { data, error } = await supabase.from("sheets").select("sheet_no").eq("id", sheetId).maybeSingle();
  if (error) throw new Error(error.message);
  const sheetNo = (data as { sheet_no?: unknown } | null)?.sheet_no;
  return typeof sheetNo === "string" && sheetNo !== "" ? sheetNo : null;
}
