// A bare page that builds a template report's PDF from stored photos with the application's
// loader and builder, fonts fetched from the build, for the browser test.
import "../../namespaces";
import type { SupabaseClient } from "@supabase/supabase-js";
import { bytesToBase64 } from "../../../markups/pdf/markupData";
import { KO_DICTIONARY } from "../../../text/dictionary";
import type { ProjectReport } from "../../service";
import { buildReportPdf } from "../../tab/reportPdf";

declare global {
  interface Window {
    /** The PDF as Base64 and how many photos it left out. */
    templatePdf?: (photos: Record<string, number[]>) => Promise<{ pdf: string; leftOut: number }>;
    /** A picture drawn here in a type the page can encode, with an Exif orientation spliced in when asked. */
    drawnPhoto?: (type: string, width: number, height: number, orientation?: number) => Promise<number[]>;
  }
}

/** An Exif block whose first directory holds only the orientation. */
function exifBlock(orientation: number): number[] {
  const tiff = [0x49, 0x49, 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, orientation, 0, 0, 0, 0, 0, 0, 0];
  const body = [..."Exif"].map((c) => c.charCodeAt(0)).concat([0, 0], tiff);
  return [0xff, 0xe1, (body.length + 2) >> 8, (body.length + 2) & 255, ...body];
}

window.drawnPhoto = async (type, width, height, orientation) => {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext("2d")!;
  context.fillStyle = "#d00000";
  context.fillRect(0, 0, width, height);
  const bytes = [...new Uint8Array(await (await canvas.convertToBlob({ type })).arrayBuffer())];
  return orientation ? [...bytes.slice(0, 2), ...exifBlock(orientation), ...bytes.slice(2)] : bytes;
};

window.templatePdf = async (stored) => {
  const client = {
    storage: { from: () => ({ download: async (path: string) => ({ data: new Blob([new Uint8Array(stored[path]!)]), error: null }) }) },
  } as unknown as SupabaseClient;
  const names = Object.keys(stored);
  const report = {
    id: "r1", project_id: "p1", template_id: "t1", report_type: "template", status: "draft", title: "사진 보고", period_start: "2026-11-01", period_end: "2026-11-30", summary_final: null,
    data: {
      templateName: "사진 양식",
      filled: [{
        title: "현장 사진", kind: "auto", text: "", evidence: [], origin: "auto",
        table: { head: ["번호", "내용", "사진"], rows: names.map((name, i) => [String(i + 1), name, ""]) },
        photos: names.map((name) => ({ storagePath: name, width: null, height: null })),
      }],
    },
  } as unknown as ProjectReport;
  const built = await buildReportPdf(client, report, "한빛 아파트", KO_DICTIONARY.report);
  return { pdf: bytesToBase64(built.bytes), leftOut: built.photosLeftOut };
};
document.title = "ready";
