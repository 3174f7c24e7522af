// Requests for quotation: the members' reads and writes, the supplier quote links and the
// guest calls of the quote page.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { readAllPages } from "../../core/backend/pages";
import { settings } from "../../core/config";
import { ApiError } from "../../core/diag/api-error";
import { setRealtimeAuthFromSession } from "../../markups/collab/realtimeAuth";
import { createExternalToken, DEFAULT_TTL_HOURS, listExternalTokens } from "../../workflows/guest/links";
import type {
  GuestComment,
  MarkupComment,
  Quote,
  QuoteGuestView,
  QuoteLine,
  QuoteLineSent,
  Rfq,
  RfqActivity,
  RfqAttachment,
  RfqLine,
  RfqSupplier,
} from "./types";

type Client = SupabaseClient | null;

function listAll<T>(client: Client, table: string, column: string, value: string, order: string, ascending: boolean): Promise<T[]> {
  if (!client) return Promise.resolve([]);
  return readAllPages<T>((from, to) =>
    client.from(table).select("*").eq(column, value).order(order, { ascending }).order("id").range(from, to),
  );
}

export const listRfqs = (client: Client, projectId: string) => listAll<Rfq>(client, "rfqs", "project_id", projectId, "number", true);
export const listRfqLines = (client: Client, rfqId: string) => listAll<RfqLine>(client, "rfq_lines", "rfq_id", rfqId, "sort_order", true);
export const listRfqSuppliers = (client: Client, rfqId: string) => listAll<RfqSupplier>(client, "rfq_suppliers", "rfq_id", rfqId, "created_at", true);
export const listRfqActivity = (client: Client, rfqId: string) => listAll<RfqActivity>(client, "rfq_activity", "rfq_id", rfqId, "created_at", false);
export const listQuotes = (client: Client, rfqId: string) => listAll<Quote>(client, "quotes", "rfq_id", rfqId, "created_at", true);
export const listRfqAttachments = (client: Client, rfqId: string) => listAll<RfqAttachment>(client, "rfq_attachments", "rfq_id", rfqId, "created_at", false);

const ID_CHUNK = 100;

export async function listQuoteLines(client: Client, quoteIds: readonly string[]): Promise<QuoteLine[]> {
  if (!client || quoteIds.length === 0) return [];
  const out: QuoteLine[] = [];
  for (let i = 0; i < quoteIds.length; i += ID_CHUNK) {
    const ids = quoteIds.slice(i, i + ID_CHUNK);
    out.push(
      ...(await readAllPages<QuoteLine>((from, to) =>
        client.from("quote_lines").select("quote_id,rfq_line_id,unit_price").in("quote_id", ids).order("quote_id").order("rfq_line_id").range(from, to),
      )),
    );
  }
  return out;
}

export interface RfqDraft {
  title: string;
  notes?: string | null;
  due_date?: string | null;
  lines?: { material_name: string; qty?: number | null; unit?: string | null }[];
  suppliers?: { name: string; contact_email?: string | null; contact_phone?: string | null }[];
}

export async function createRfq(client: Client, projectId: string, draft: RfqDraft): Promise<{ id: string; number: number }> {
  const { data, error } = await requireClient(client).rpc("create_rfq", {
    p_project: projectId,
    p_title: draft.title,
    p_notes: draft.notes ?? null,
    p_due_date: draft.due_date ?? null,
    p_lines: draft.lines ?? [],
    p_suppliers: draft.suppliers ?? [],
  });
  fail(error);
  return data as { id: string; number: number };
}

export async function setRfqStatus(client: Client, id: string, status: string): Promise<void> {
  const { error } = await requireClient(client).rpc("set_rfq_status", { p_rfq_id: id, p_new_status: status });
  fail(error);
}

export async function updateRfq(client: Client, id: string, changes: Partial<Pick<Rfq, "title" | "notes" | "due_date">>): Promise<void> {
  const { data, error } = await requireClient(client).from("rfqs").update(changes).eq("id", id).select("id");
  fail(error);
  if (!data || data.length === 0) throw new ApiError("rfqNotDraft", `update rfqs affected 0 rows (id=${id})`);
}

export async function deleteRfq(client: Client, id: string): Promise<void> {
  const { error } = await requireClient(client).from("rfqs").delete().eq("id", id);
  fail(error);
}

export type RfqChildTable = "rfq_lines" | "rfq_suppliers" | "rfq_attachments";

export async function deleteRfqRow(client: Client, table: RfqChildTable, id: string): Promise<void> {
  const { data, error } = await requireClient(client).from(table).delete().eq("id", id).select("id");
  fail(error);
  if (!data || data.length === 0) throw new ApiError("rfqNotDraft", `delete ${table} affected 0 rows (id=${id})`);
}

async function insertChild<T>(client: Client, table: RfqChildTable, row: object): Promise<T> {
  const { data, error } = await requireClient(client).from(table).insert(row).select("*").single();
  fail(error);
  return data as T;
}

export const addRfqLine = (
  client: Client,
  rfqId: string,
  projectId: string,
  line: { material_name: string; qty?: number | null; unit?: string | null; notes?: string | null },
  sortOrder = 0,
) =>
  insertChild<RfqLine>(client, "rfq_lines", {
    rfq_id: rfqId,
    project_id: projectId,
    material_name: line.material_name,
    qty: line.qty ?? null,
    unit: line.unit ?? null,
    notes: line.notes ?? null,
    sort_order: sortOrder,
  });

export const addRfqSupplier = (client: Client, rfqId: string, projectId: string, s: { name: string; contact_email?: string | null; contact_phone?: string | null }) =>
  insertChild<RfqSupplier>(client, "rfq_suppliers", {
    rfq_id: rfqId,
    project_id: projectId,
    name: s.name,
    contact_email: s.contact_email ?? null,
    contact_phone: s.contact_phone ?? null,
  });

export const attachSheet = (client: Client, rfqId: string, sheetId: string, projectId: string, caption?: string | null) =>
  insertChild<RfqAttachment>(client, "rfq_attachments", { rfq_id: rfqId, sheet_id: sheetId, project_id: projectId, caption: caption || null });

export interface QuoteEntry {
  total_amount?: number | null;
  valid_until?: string | null;
  note?: string | null;
  lines?: QuoteLineSent[];
}

export async function submitQuote(client: Client, rfqId: string, supplierId: string, entry: QuoteEntry): Promise<unknown> {
  const { data, error } = await requireClient(client).rpc("submit_quote", {
    p_rfq: rfqId,
    p_supplier: supplierId,
    p_total: entry.total_amount ?? null,
    p_valid_until: entry.valid_until ?? null,
    p_note: entry.note ?? null,
    p_lines: entry.lines ?? [],
  });
  fail(error);
  return data;
}

export async function awardQuote(client: Client, quoteId: string): Promise<unknown> {
  const { data, error } = await requireClient(client).rpc("award_quote", { p_quote_id: quoteId });
  fail(error);
  return data;
}

export const createQuoteLink = (client: Client, { rfqId, email, ttlHours = DEFAULT_TTL_HOURS }: { rfqId: string; email?: string | null; ttlHours?: number }) =>
  createExternalToken(client, "rfq", { targetId: rfqId, scope: "quote", email, ttlHours });
export const listQuoteLinks = (client: Client, rfqId: string) => listExternalTokens(client, "rfq", rfqId);

/** Quote links are built from the product's web origin, never the page's. */
export const quoteLinkUrl = (token: string, origin: string = settings.webOrigin) => `${origin}/quote/${token}`;

export const listMarkupComments = async (client: Client, rfqId: string, sheetId: string): Promise<MarkupComment[]> =>
  !client
    ? []
    : readAllPages<MarkupComment>((from, to) =>
        client.from("markup_comments").select("*").eq("rfq_id", rfqId).eq("sheet_id", sheetId).order("created_at").order("id").range(from, to),
      );

/** How many comments each attached drawing of a request holds, by sheet id. */
export async function countMarkupComments(client: Client, rfqId: string): Promise<Map<string, number>> {
  const counts = new Map<string, number>();
  if (!client) return counts;
  const rows = await readAllPages<{ sheet_id: string }>((from, to) =>
    client.from("markup_comments").select("sheet_id").eq("rfq_id", rfqId).order("id").range(from, to),
  );
  for (const row of rows) counts.set(row.sheet_id, (counts.get(row.sheet_id) ?? 0) + 1);
  return counts;
}

export async function addMarkupComment(client: Client, rfqId: string, sheetId: string, body: string): Promise<unknown> {
  const { data, error } = await requireClient(client).rpc("add_markup_comment", { p_rfq_id: rfqId, p_sheet_id: sheetId, p_body: body });
  fail(error);
  return data;
}

async function guestCall<T>(client: Client, name: string, args: Record<string, unknown>): Promise<T> {
  const { data, error } = await requireClient(client).rpc(name, args);
  fail(error);
  return data as T;
}

export const externalGetRfq = (client: Client, token: string) => guestCall<QuoteGuestView>(client, "external_get_rfq", { p_token: token });
export const externalSubmitQuote = (client: Client, token: string, lines: readonly QuoteLineSent[], note?: string) =>
  guestCall<QuoteGuestView>(client, "external_submit_quote", { p_token: token, p_lines: lines, ...(note ? { p_note: note } : {}) });
export const externalGetMarkupComments = (client: Client, token: string, sheetId: string) =>
  guestCall<GuestComment[]>(client, "external_get_markup_comments", { p_token: token, p_sheet_id: sheetId });
export const externalAddMarkupComment = (client: Client, token: string, sheetId: string, body: string) =>
  guestCall<unknown>(client, "external_add_markup_comment", { p_token: token, p_sheet_id: sheetId, p_body: body });

/** Calls back on every new comment of one drawing of a request; rows reach only those who may read them. */
export function subscribeRfqComments(client: Client, rfqId: string, sheetId: string, callback: (row: MarkupComment) => void): () => void {
  if (!client) return () => undefined;
  let cancelled = false;
  let channel: ReturnType<SupabaseClient["channel"]> | null = null;
  void setRealtimeAuthFromSession(client).then(() => {
    if (cancelled) return;
    channel = client
      .channel(`rfq:comments:${rfqId}:${sheetId}`)
      .on("postgres_changes", { event: "INSERT", schema: "public", table: "markup_comments", filter: `rfq_id=eq.${rfqId}` }, (change) => {
        const row = change.new as MarkupComment;
        if (row.sheet_id === sheetId) callback(row);
      })
      .subscribe();
  });
  return () => {
    cancelled = true;
    if (channel) void client.removeChannel(channel);
  };
}
