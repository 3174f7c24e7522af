// A bare page with the report renderers, a backend stand-in serving one sheet's file, for the
// browser test to draw net maps and focused photos through.
import "../../../web/app/namespaces";
import type { SupabaseClient } from "@supabase/supabase-js";
import { bytesToBase64 } from "../../../web/markups/pdf/markupData";
import { renderFocusedPhoto } from "../../../web/reports/maps/focusedPhoto";
import { renderNetMapFromRefDetailed } from "../../../web/reports/maps/netMap";
import type { NetMap } from "../../../web/reports/sections/types";

interface Sheet {
  id: string;
  file_type: string;
  bytes: number[];
}

declare global {
  interface Window {
    /** The map's PNG as Base64, or why there is none. */
    renderNetMap?: (map: NetMap, sheets: Sheet[]) => Promise<{ png: string } | { reason: string }>;
    focusPhoto?: (bytes: number[], mime: string, focus: { x: number; y: number; r: number }) => Promise<string>;
  }
}

function backend(sheets: Sheet[]): SupabaseClient {
  const rowOf = (id: string) => {
    const sheet = sheets.find((s) => s.id === id);
    return sheet ? { id, name: "도면", storage_path: `p/${id}`, file_type: sheet.file_type, page_count: 1 } : null;
  };
  return {
    from: () => ({
      select: () => ({ eq: (_column: string, id: string) => ({ maybeSingle: async () => ({ data: rowOf(id), error: null }) }) }),
      update: () => ({ eq: async () => ({ error: null }) }),
    }),
    storage: {
      from: () => ({
        download: async (path: string) => {
          const sheet = sheets.find((s) => `p/${s.id}` === path);
          return sheet ? { data: new Blob([new Uint8Array(sheet.bytes)]), error: null } : { data: null, error: new Error("not found") };
        },
      }),
    },
  } as unknown as SupabaseClient;
}

window.renderNetMap = async (map, sheets) => {
  const result = await renderNetMapFromRefDetailed(map, backend(sheets));
  return result.photo ? { png: bytesToBase64(result.photo.bytes) } : { reason: result.reason };
};
window.focusPhoto = async (bytes, mime, focus) => bytesToBase64(await renderFocusedPhoto(new Uint8Array(bytes), mime, focus));
document.title = "ready";
