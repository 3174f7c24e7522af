// Deterministic evidence for a new version's Change, right after its upload: content hashes,
// raster hashes and the exact-v1 pixel difference, or why the versions cannot be compared.
// Pages are rendered and fed one pair at a time, so a large set never sits in memory whole.
import type { SupabaseClient } from "@supabase/supabase-js";
import type { DrawingDocument } from "../../documents/drawingDocument";
import type { CompatibilityDescriptor, NotComparableReason, RenderProfile } from "../../documents/exact/exactV1";
import type { HashingModule } from "../../documents/loadEngine";
import type { Raster } from "../../documents/versionDiff";
import type { PageInfo } from "../../markups/pdf/pages";
import { unbakedDrawing } from "../../markups/pdf/bakeRecord";
import { DRAWINGS_BUCKET } from "../service/sheet-files";
import { recordEnrichmentFailure, sendEnrichment, type EnrichmentEvidence } from "./service";

export type EnrichmentFailureReason = "hash_failed" | "source_unavailable" | "render_failed";

export function classifyEnrichmentFailure(message: string): EnrichmentFailureReason {
  if (/hash|digest|crypto/i.test(message)) return "hash_failed";
  if (/source unavailable|download|storage|object|not found|row unavailable/i.test(message)) return "source_unavailable";
  return "render_failed";
}

export const normalizeFileType = (type: unknown): string => {
  const text = String(type ?? "").trim().toLowerCase();
  return text === "jpeg" ? "jpg" : text;
};

interface SheetSource {
  id: string;
  storage_path: string | null;
  file_type: string | null;
  page_count: number | null;
}

/** A version opened for rendering: its pages as RGBA at scale 1, one at a time. */
export interface OpenedVersion {
  /** The render profile's renderer id. */
  renderer: string;
  pageCount: number;
  pageSizes: { width: number; height: number }[];
  renderPage(index: number): Promise<Raster>;
  close(): void;
}

/** Opens versions for rendering; closing each version and disposing the opener are the caller's. */
export interface VersionOpener {
  open(bytes: Uint8Array, fileType: string): Promise<OpenedVersion>;
  dispose(): void;
}

export interface EnrichmentDeps {
  hashing: () => Promise<HashingModule>;
  readPageSizes: (bytes: Uint8Array) => Promise<PageInfo[]>;
  /** A fresh opener for one enrichment: both versions open in it. */
  opener: () => VersionOpener;
}

function sourceUnavailable(message: string): Error {
  return new Error(`source unavailable: ${message}`);
}

async function download(client: SupabaseClient, sheet: SheetSource): Promise<Uint8Array> {
  if (!sheet.storage_path) throw sourceUnavailable("no stored object");
  const { data, error } = await client.storage.from(DRAWINGS_BUCKET).download(sheet.storage_path);
  if (error || !data || data.size === 0) throw sourceUnavailable(error?.message ?? "empty object");
  return new Uint8Array(await data.arrayBuffer());
}

interface Shape {
  file_type: string;
  observed_page_count: number;
  pages: { page_index: number; media_box: { width: number; height: number } | null; rotation_degrees: number | null }[];
}

function shapeOf(fileType: string, sizes: readonly { width: number; height: number }[], rotations: readonly number[] | null): Shape {
  const count = Math.max(sizes.length, rotations?.length ?? 0);
  return {
    file_type: fileType,
    observed_page_count: sizes.length,
    pages: Array.from({ length: count }, (_, page_index) => ({
      page_index,
      media_box: sizes[page_index] ? { width: sizes[page_index]!.width, height: sizes[page_index]!.height } : null,
      rotation_degrees: rotations?.[page_index] ?? null,
    })),
  };
}

interface Side {
  sheet: SheetSource;
  fileType: string;
  /** The stored file, which the content hash names. */
  bytes: Uint8Array;
  /** The drawing as uploaded, which is read and rendered: our own markups are no change of it. */
  drawing: Uint8Array;
  contentHash: string;
  shape: Shape | null;
}

function storedRefs(from: Side, to: Side): object[] {
  return [
    { kind: "stored_object", role: "from", sheet_id: from.sheet.id, content_hash: from.contentHash },
    { kind: "stored_object", role: "to", sheet_id: to.sheet.id, content_hash: to.contentHash },
  ];
}

async function notComparable(hashing: HashingModule, from: Side, to: Side, reason: NotComparableReason): Promise<EnrichmentEvidence> {
  const describe = (side: Side) => ({
    sheet_id: side.sheet.id,
    file_type: side.fileType,
    declared_page_count: side.sheet.page_count,
    ...(side.shape ? { shape: side.shape } : {}),
  });
  const summary = { algorithm: "exact-v1", outcome: "not_comparable", reason, from: describe(from), to: describe(to) };
  const summaryHash = await hashing.summaryHashExactV1(summary);
  const classification: Record<string, unknown> = { kind: "classification", algorithm: "exact-v1", reason, summary_hash: summaryHash };
  if (from.shape && to.shape) Object.assign(classification, { from_shape: from.shape, to_shape: to.shape });
  return {
    p_outcome: "not_comparable",
    p_not_comparable_reason: reason,
    p_from_content_hash: from.contentHash,
    p_to_content_hash: to.contentHash,
    p_from_raster_hash: null,
    p_to_raster_hash: null,
    p_from_raster_profile: null,
    p_to_raster_profile: null,
    p_spatial_scope: { pages: [] },
    p_summary: summary,
    p_summary_hash: summaryHash,
    p_evidence_refs: [...storedRefs(from, to), classification],
    p_change_ratio: null,
  };
}

async function compared(hashing: HashingModule, deps: EnrichmentDeps, from: Side, to: Side): Promise<EnrichmentEvidence | NotComparableReason> {
  const opener = deps.opener();
  const opened: OpenedVersion[] = [];
  const open = async (side: Side) => {
    const version = await opener.open(side.drawing, side.fileType);
    opened.push(version);
    return version;
  };
  try {
    const before = await open(from);
    const after = await open(to);
    if (from.fileType !== "pdf") {
      const descriptor = (side: Side, doc: OpenedVersion): CompatibilityDescriptor => ({
        fileType: side.fileType, pageCount: doc.pageCount, pageSizes: doc.pageSizes,
      });
      const reason = hashing.classifyExactV1Compatibility(descriptor(from, before), descriptor(to, after));
      if (reason) {
        from.shape = shapeOf(from.fileType, before.pageSizes, null);
        to.shape = shapeOf(to.fileType, after.pageSizes, null);
        return reason;
      }
    }
    const profile: RenderProfile = {
      algorithm: "exact-v1",
      renderer: after.renderer,
      source_format: to.fileType,
      scale: 1,
      color_space: "rgba8",
      ink_threshold: hashing.EXACT_V1_INK_THRESHOLD,
      page_pairing: "index",
      registration: "none",
    };
    const stream = new hashing.ExactV1PairStream(profile, hashing.EXACT_V1_INK_THRESHOLD);
    let result;
    try {
      for (let i = 0; i < before.pageCount; i++) {
        const [a, b] = await Promise.all([before.renderPage(i), after.renderPage(i)]);
        await stream.addPair(a, b);
      }
      result = stream.finish();
    } finally {
      stream.close();
    }
    const { summary, spatialScope } = result.diff;
    const summaryHash = await hashing.summaryHashExactV1(summary);
    return {
      p_outcome: "needs_review",
      p_not_comparable_reason: null,
      p_from_content_hash: from.contentHash,
      p_to_content_hash: to.contentHash,
      p_from_raster_hash: result.fromRasterHash,
      p_to_raster_hash: result.toRasterHash,
      p_from_raster_profile: profile,
      p_to_raster_profile: profile,
      p_spatial_scope: spatialScope,
      p_summary: summary,
      p_summary_hash: summaryHash,
      p_evidence_refs: [
        ...storedRefs(from, to),
        { kind: "raster", role: "from", sheet_id: from.sheet.id, raster_hash: result.fromRasterHash, render_profile: profile },
        { kind: "raster", role: "to", sheet_id: to.sheet.id, raster_hash: result.toRasterHash, render_profile: profile },
        { kind: "pixel_diff", algorithm: "exact-v1", summary_hash: summaryHash },
      ],
      p_change_ratio: summary.change_ratio,
    };
  } finally {
    for (const version of opened) version.close();
    opener.dispose();
  }
}

async function hashed(hashing: HashingModule, bytes: Uint8Array): Promise<string> {
  try {
    return await hashing.contentHashExactV1(bytes);
  } catch (error) {
    throw new Error(`hash failed: ${error instanceof Error ? error.message : String(error)}`);
  }
}

async function evidenceFor(client: SupabaseClient, deps: EnrichmentDeps, fromRow: SheetSource, toRow: SheetSource): Promise<EnrichmentEvidence> {
  const hashing = await deps.hashing();
  const [fromBytes, toBytes] = await Promise.all([download(client, fromRow), download(client, toRow)]);
  const side = async (sheet: SheetSource, bytes: Uint8Array): Promise<Side> => {
    const fileType = normalizeFileType(sheet.file_type);
    const drawing = (fileType === "pdf" ? await unbakedDrawing(bytes) : null) ?? bytes;
    return { sheet, bytes, drawing, fileType, contentHash: await hashed(hashing, bytes), shape: null };
  };
  const [from, to] = await Promise.all([side(fromRow, fromBytes), side(toRow, toBytes)]);
  let reason = hashing.classifyExactV1Compatibility({ fileType: from.fileType }, { fileType: to.fileType });
  if (!reason && from.fileType === "pdf") {
    const [a, b] = await Promise.all([deps.readPageSizes(from.drawing), deps.readPageSizes(to.drawing)]);
    from.shape = shapeOf("pdf", a, a.map((p) => p.rotation));
    to.shape = shapeOf("pdf", b, b.map((p) => p.rotation));
    reason = hashing.classifyExactV1Compatibility(
      { fileType: "pdf", pageCount: a.length, pageSizes: a, pageRotations: a.map((p) => p.rotation) },
      { fileType: "pdf", pageCount: b.length, pageSizes: b, pageRotations: b.map((p) => p.rotation) },
    );
  }
  if (reason) return notComparable(hashing, from, to, reason);
  const outcome = await compared(hashing, deps, from, to);
  return typeof outcome === "string" ? notComparable(hashing, from, to, outcome) : outcome;
}

/** Enriches the Change whose new version is the sheet; never throws. */
export async function runChangeEnrichment(client: SupabaseClient | null, sheetId: string, deps: EnrichmentDeps): Promise<void> {
  if (!client) return;
  let changeId: string | null = null;
  try {
    const { data: change, error } = await client
      .from("changes")
      .select("change_id, project_id, from_sheet_id, to_sheet_id, verification_status, enrichment_algorithm")
      .eq("to_sheet_id", sheetId)
      .eq("change_kind", "sheet_revision")
      .maybeSingle();
    if (error || !change) throw sourceUnavailable(error?.message ?? "root Change missing");
    if (!change.from_sheet_id) throw sourceUnavailable("Change has no predecessor");
    const { data: rows, error: rowsError } = await client
      .from("sheets")
      .select("id, storage_path, file_type, page_count")
      .in("id", [change.from_sheet_id, change.to_sheet_id]);
    if (rowsError) throw sourceUnavailable(rowsError.message);
    const fromRow = (rows as SheetSource[]).find((r) => r.id === change.from_sheet_id);
    const toRow = (rows as SheetSource[]).find((r) => r.id === change.to_sheet_id);
    if (!fromRow || !toRow) throw sourceUnavailable("revision source row missing");
    changeId = change.change_id as string;
    if (change.verification_status !== "detected" || change.enrichment_algorithm === "exact-v1") return;
    await sendEnrichment(client, changeId, await evidenceFor(client, deps, fromRow, toRow));
  } catch (error) {
    if (!changeId) return;
    const message = error instanceof Error ? error.message : String(error);
    await recordEnrichmentFailure(client, changeId, classifyEnrichmentFailure(message)).catch(() => undefined);
  }
}
