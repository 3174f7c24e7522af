// What a pin stores for a sheet: what the editor would download and list for it.
import { supabase } from "../core/backend/client";
import type { PinSources, PinnableSheet } from "../markups/offline/pinStore";
import { listMarkups } from "../markups/service";
import { downloadSheetFile, type SheetView } from "../projects/service";

export const PIN_SOURCES: PinSources<PinnableSheet> = {
  downloadFile: (sheet) => downloadSheetFile(supabase, sheet as SheetView),
  loadMarkups: (sheetId) => listMarkups(sheetId),
};
