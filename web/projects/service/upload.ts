// A drawing file becomes the next version of its chain: numbered and stored by the server,
// scanned before it lands, published, and undone as a whole when a later step fails.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { ApiError } from "../../core/diag/api-error";
import { enrichWithEngines } from "../changes/enrich-with-engines";
import { sortMarkups } from "../../markups/markup";
import { createMarkupSerializer, type PDFSerializer } from "../../markups/pdf/serializer";
import { rowToMarkup, type MarkupRow } from "../../markups/row";
import { detectFileType, drawingBaseName, isCadFileType, isImageFileType } from "./file-types";
import { ensurePageSheetThumbnail } from "./page-thumbnails";
import { countPdfPages } from "./pdf-pages";
import type { PutTransport } from "./put-transport";
import { uploadThroughScan } from "./scan-gate";
import { readChain } from "./sheets";
import { DRAWINGS_BUCKET, sheetFilePath } from "./sheet-files";
import { toSheetView } from "./view-models";
import { DEFAULT_SCALE, UNSORTED_SET, type SheetRow, type SheetView } from "./types";

const TAG = "[uploadSheetVersion]";
const RACE = /unique|duplicate|uq_sheets_chain_version|23505/i;

export interface UploadOptions {
  sheetNo?: string;
  setName?: string;
  floor?: string;
  versionSetId?: string;
  carryForward?: boolean;
}

export interface UploadDeps {
  put?: PutTransport;
  serializer?: () => PDFSerializer;
  /** Started for the new version, not awaited; the page's thumbnail cache by default. */
  ensureThumbnail?: (projectId: string, sheet: SheetView) => void;
  /** Evidence for the Change a new version makes; never throws. */
  enrichChange?: (client: SupabaseClient, sheetId: string) => Promise<void>;
}

const filled = (value: string | null | undefined): value is string => typeof value === "string" && value !== "";

interface Chain {
  head: SheetRow | null;
  nextVersion: number;
}

async function resolveChain(client: SupabaseClient, projectId: string, sheetNo: string): Promise<Chain> {
  const rows = await readChain(client, projectId, sheetNo);
  const head = rows.find((r) => r.is_current) ?? rows[0] ?? null;
  const nextVersion = rows.length === 0 ? 1 : (rows[0]!.version_no ?? 1) + 1;
  return { head, nextVersion };
}

function newRow(projectId: string, file: File, baseName: string, sheetNo: string, pages: number | null, chain: Chain, options: UploadOptions) {
  const { head } = chain;
  const row: Record<string, unknown> = {
    project_id: projectId,
    name: baseName,
    set_name: options.setName || head?.set_name || UNSORTED_SET,
    scale: head?.scale || DEFAULT_SCALE,
    page_count: pages ?? head?.page_count ?? 1,
    sheet_no: sheetNo,
    version_no: chain.nextVersion,
    is_current: head === null,
    file_type: detectFileType(file),
  };
  for (const key of ["code", "discipline", "floor", "zone", "revision"] as const) {
    if (filled(head?.[key])) row[key] = head[key];
  }
  if (options.floor) row.floor = options.floor;
  if (options.versionSetId) row.version_set_id = options.versionSetId;
  return row;
}

async function insertVersion(client: SupabaseClient, projectId: string, sheetNo: string, build: (chain: Chain) => Record<string, unknown>) {
  let chain = await resolveChain(client, projectId, sheetNo);
  if (chain.head?.locked_at) throw new ApiError("sheetUploadLocked");
  let answer = await client.from("sheets").insert(build(chain)).select("*").single();
  if (answer.error && RACE.test(`${answer.error.message} ${answer.error.code ?? ""}`)) {
    chain = await resolveChain(client, projectId, sheetNo);
    if (chain.head?.locked_at) throw new ApiError("sheetUploadLocked");
    answer = await client.from("sheets").insert(build(chain)).select("*").single();
  }
  if (answer.error?.message.includes("ERR_SHEET_LOCKED")) throw new ApiError("sheetUploadLocked", answer.error.message);
  fail(answer.error);
  return { row: answer.data as SheetRow, head: chain.head };
}

async function bakePublishedMarkups(client: SupabaseClient, row: SheetRow, path: string, bytes: Uint8Array, serializer: () => PDFSerializer): Promise<void> {
  if (isImageFileType(row.file_type) || isCadFileType(row.file_type)) return;
  try {
    const { data, error } = await client
      .from("markups")
      .select("*")
      .eq("sheet_id", row.id)
      .eq("visibility", "published")
      .is("deleted_at", null);
    if (error || !data || data.length === 0) return;
    const markups = sortMarkups((data as MarkupRow[]).map(rowToMarkup));
    // An encrypted PDF is refused by the serializer and stays as uploaded.
    const baked = await serializer().serializePublished(bytes.slice(), markups);
    await client.storage.from(DRAWINGS_BUCKET).upload(path, baked, { upsert: true, contentType: "application/pdf" });
  } catch {
    // Best effort: the markups stay in the markup table either way.
  }
}

async function quietly(step: () => PromiseLike<unknown>): Promise<void> {
  try {
    await step();
  } catch {
    // Compensation keeps going.
  }
}

export async function uploadSheetVersion(
  client: SupabaseClient | null,
  projectId: string,
  file: File,
  options: UploadOptions = {},
  onProgress?: (percent: number) => void,
  deps: UploadDeps = {},
): Promise<SheetView> {
  const c = requireClient(client);
  const bytes = new Uint8Array(await file.arrayBuffer());
  const baseName = drawingBaseName(file.name);
  const pages = detectFileType(file) === "pdf" ? await countPdfPages(bytes) : 1;
  const sheetNo = options.sheetNo || baseName;

  const { row, head } = await insertVersion(c, projectId, sheetNo, (chain) => newRow(projectId, file, baseName, sheetNo, pages, chain, options));
  const path = sheetFilePath(projectId, row.id, row.version_no ?? 1);

  try {
    await uploadThroughScan(c, { sheetId: row.id, realPath: path, file, onProgress, put: deps.put });
  } catch (error) {
    const { error: cleanup } = await c.from("sheets").delete().eq("id", row.id);
    if (cleanup) console.warn(`${TAG} scan-gate cleanup DELETE failed (orphaned row ${row.id}):`, cleanup.message);
    throw error;
  }

  let published = false;
  try {
    fail((await c.from("sheets").update({ storage_path: path }).eq("id", row.id)).error);
    fail((await c.rpc("publish_sheet_version", { p_new_sheet: row.id })).error);
    published = true;
    if (options.carryForward && head) {
      fail((await c.rpc("carry_forward_markups", { p_from_sheet: head.id, p_to_sheet: row.id })).error);
    }
    await bakePublishedMarkups(c, row, path, bytes, deps.serializer ?? createMarkupSerializer);
    if (head) await (deps.enrichChange ?? enrichWithEngines)(c, row.id).catch(() => undefined);
    const readBack = await c.from("sheets").select("*").eq("id", row.id).single();
    const result = readBack.error ? { ...row, storage_path: path, is_current: true } : (readBack.data as SheetRow);
    const view = toSheetView(result);
    (deps.ensureThumbnail ?? ((project, sheet) => ensurePageSheetThumbnail(c, project, sheet)))(projectId, view);
    return view;
  } catch (error) {
    if (published && head) {
      let restored = false;
      try {
        restored = !(await c.rpc("publish_sheet_version", { p_new_sheet: head.id })).error;
      } catch {
        restored = false;
      }
      // The previous version could not be made current again: the new one stays whole.
      if (!restored) throw error;
    }
    await quietly(() => c.storage.from(DRAWINGS_BUCKET).remove([path]));
    await quietly(() => c.from("sheets").delete().eq("id", row.id));
    throw error;
  }
}
