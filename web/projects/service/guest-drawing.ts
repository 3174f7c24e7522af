// A drawing handed to someone without an account (share links, RFQ sheet links): the backend
// function's reply turned into a file and the published markups it carries.
import { settings } from "../../core/config";
import type { Markup } from "../../markups/markup";
import { rowToMarkup } from "../../markups/row";
import { mimeForFileType } from "./file-types";

export const INVALID_LINK = "유효하지 않거나 만료된 링크입니다";

export interface GuestDrawingReply {
  projectName?: unknown;
  sheetName?: unknown;
  pageCount?: unknown;
  fileType?: unknown;
  signedUrl?: unknown;
  markups?: unknown;
}

export interface GuestDrawing {
  projectName: string;
  sheetName: string;
  pageCount: number;
  file: File;
  markups: Markup[];
}

export interface GuestBackend {
  url: string;
  key: string;
}

export const builtInBackend = (): GuestBackend => ({ url: settings.backendUrl, key: settings.publishableKey });

// The kinds a guest's viewer opens as themselves: images, and DXF through the CAD path; the rest is PDF.
const OWN_KINDS = new Set(["jpg", "png", "webp", "dxf"]);

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** POSTs a guest function with the publishable key; a refusal of any kind is one message. */
async function callGuestFunction(backend: GuestBackend, name: string, body: object): Promise<GuestDrawingReply> {
  const answer = await fetch(`${backend.url}/functions/v1/${name}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", apikey: backend.key, Authorization: `Bearer ${backend.key}` },
    body: JSON.stringify(body),
  });
  if (!answer.ok) throw new Error(INVALID_LINK);
  return (await answer.json()) as GuestDrawingReply;
}

export function guestDrawingFrom(reply: GuestDrawingReply, bytes: Blob): GuestDrawing {
  const fileType = text(reply.fileType);
  const { mime, ext } = mimeForFileType(OWN_KINDS.has(fileType) ? fileType : "pdf");
  const sheetName = text(reply.sheetName);
  const rows = Array.isArray(reply.markups) ? (reply.markups as Record<string, unknown>[]) : [];
  return {
    projectName: text(reply.projectName),
    sheetName,
    pageCount: typeof reply.pageCount === "number" ? reply.pageCount : 1,
    file: new File([bytes], `${sheetName || "drawing"}.${ext}`, { type: mime }),
    markups: rows.map((row) =>
      rowToMarkup({
        id: row.ann_id,
        ann_id: row.ann_id,
        kind: row.kind,
        payload: row.payload ?? {},
        page_index: row.page_index ?? 0,
        layer: row.layer,
        review_status: row.review_status ?? "none",
        visibility: "published",
      }),
    ),
  };
}

/**
 * Calls a guest drawing function and fetches the file it signs; a refused link raises
 * INVALID_LINK, a missing or unreadable file what `fileFailure` makes.
 */
export async function openGuestDrawing(backend: GuestBackend, name: string, body: object, fileFailure: () => Error): Promise<GuestDrawing> {
  const reply = await callGuestFunction(backend, name, body);
  const url = typeof reply.signedUrl === "string" ? reply.signedUrl : "";
  const file = url ? await fetch(url).catch(() => null) : null;
  if (!file?.ok) throw fileFailure();
  return guestDrawingFrom(reply, await file.blob());
}
