// Who may write which markup row, decided by the server from the caller's role in the sheet's
// project: one table of attempts by owner, editor, reviewer, viewer and a stranger who owns
// another project, each read back with the service key.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { startServer, type TestServer } from "./harness";
import { createProject, createSheet, signedUp, type MarkupPerson } from "./markups-fixture";

type Who = "owner" | "editor" | "reviewer" | "viewer" | "stranger";

let server: TestServer;
let service: SupabaseClient;
let people: Record<Who, MarkupPerson>;
let projectId: string;
let otherProjectId: string;
let otherSheetId: string;

beforeAll(async () => {
  server = await startServer();
  service = createClient(server.apiUrl, server.serviceKey, { auth: { persistSession: false }, realtime: { transport: WebSocket as never } });
  const [owner, editor, reviewer, viewer, stranger] = await Promise.all(
    ["owner", "editor", "reviewer", "viewer", "stranger"].map((name) => signedUp(server, name)),
  );
  people = { owner: owner!, editor: editor!, reviewer: reviewer!, viewer: viewer!, stranger: stranger! };
  projectId = await createProject(owner!, [[editor!, "editor"], [reviewer!, "reviewer"], [viewer!, "viewer"]], server);
  otherProjectId = await createProject(stranger!, [], server);
  otherSheetId = await createSheet(stranger!, otherProjectId);
});
afterAll(async () => {
  await server?.stop();
});

interface Row {
  ann_id: string;
  author: string | null;
  project_id: string;
  visibility: string;
  review_status: string;
  payload: Record<string, unknown>;
  deleted_at: string | null;
  deleted_by: string | null;
  published_at: string | null;
}

/** A sheet of the project with one live private markup by the owner ("o") and one by the editor ("e"). */
async function seeded(): Promise<{ sheetId: string; ids: Record<string, string> }> {
  const sheetId = await createSheet(people.owner, projectId);
  const insert = async (who: Who, annId: string) => {
    const { error } = await people[who].client.from("markups").insert({ sheet_id: sheetId, ann_id: annId, kind: "rect", payload: { v: 0 } });
    if (error) throw new Error(error.message);
  };
  await insert("owner", "o");
  await insert("editor", "e");
  const { data } = await service.from("markups").select("id, ann_id").eq("sheet_id", sheetId);
  return { sheetId, ids: Object.fromEntries((data as { id: string; ann_id: string }[]).map((r) => [r.ann_id, r.id])) };
}

async function rowsOf(sheetId: string): Promise<Record<string, Row>> {
  const { data, error } = await service.from("markups").select("*").eq("sheet_id", sheetId);
  if (error) throw new Error(error.message);
  return Object.fromEntries((data as Row[]).map((r) => [r.ann_id, r]));
}

async function softDelete(who: Who, sheetId: string, annId: string) {
  await people[who].client.rpc("soft_delete_markups_by_ann", { p_sheet: sheetId, p_ann_ids: [annId] });
}

interface Attempt {
  what: string;
  who: Who;
  /** Set up beyond the seed (as other people), before the attempt. */
  before?: (sheetId: string) => Promise<void>;
  act: (client: SupabaseClient, sheetId: string, ids: Record<string, string>) => PromiseLike<{ data: unknown; error: unknown }>;
  answer?: unknown;
  check: (rows: Record<string, Row>) => void | Promise<void>;
}

const upsert = (client: SupabaseClient, sheetId: string, annId: string, fields: Record<string, unknown> = {}) =>
  client
    .from("markups")
    .upsert({ sheet_id: sheetId, ann_id: annId, kind: "rect", payload: { v: 1 }, ...fields }, { onConflict: "sheet_id,ann_id" })
    .select("ann_id");

const forged = () => ({
  project_id: otherProjectId,
  author: people.owner.id,
  visibility: "published",
  published_at: "2020-01-01T00:00:00Z",
  deleted_at: "2020-01-01T00:00:00Z",
});

const attempts: Attempt[] = [
  // Upserts: canComment writes its own rows; server-owned columns stay the server's.
  ...(["editor", "reviewer"] as const).map((who): Attempt => ({
    what: `${who} adds a markup; forged project, author, visibility, stamps and deletion are ignored`,
    who,
    act: (client, sheetId) => upsert(client, sheetId, "n", forged()),
    answer: [{ ann_id: "n" }],
    check: (rows) =>
      expect(rows.n).toMatchObject({ author: people[who].id, project_id: projectId, visibility: "private", published_at: null, deleted_at: null }),
  })),
  ...(["viewer", "stranger"] as const).map((who): Attempt => ({
    what: `${who} cannot add a markup`,
    who,
    act: (client, sheetId) => upsert(client, sheetId, "n"),
    check: (rows) => expect(rows.n).toBeUndefined(),
  })),
  {
    what: "editor cannot add a markup to a sheet of another project",
    who: "editor",
    act: (client) => upsert(client, otherSheetId, "x"),
    answer: [],
    check: async () => expect((await rowsOf(otherSheetId)).x).toBeUndefined(),
  },
  {
    what: "editor's upsert of its row and the owner's writes its own, skips the owner's and does not return it",
    who: "editor",
    act: (client, sheetId) =>
      client
        .from("markups")
        .upsert(["o", "e"].map((annId) => ({ sheet_id: sheetId, ann_id: annId, kind: "rect", payload: { v: 1 } })), { onConflict: "sheet_id,ann_id" })
        .select("ann_id"),
    answer: [{ ann_id: "e" }],
    check: (rows) => {
      expect(rows.o).toMatchObject({ author: people.owner.id, payload: { v: 0 } });
      expect(rows.e).toMatchObject({ author: people.editor.id, payload: { v: 1 } });
    },
  },
  {
    what: "owner's upsert of the editor's row is skipped too (owners edit through the procedure)",
    who: "owner",
    act: (client, sheetId) => upsert(client, sheetId, "e"),
    answer: [],
    check: (rows) => expect(rows.e).toMatchObject({ author: people.editor.id, payload: { v: 0 } }),
  },
  {
    what: "editor's upsert of its own row keeps the review status",
    who: "editor",
    act: (client, sheetId) => upsert(client, sheetId, "e", { review_status: "approved" }),
    answer: [{ ann_id: "e" }],
    check: (rows) => expect(rows.e).toMatchObject({ payload: { v: 1 }, review_status: "none" }),
  },
  {
    what: "reviewer's upsert sets the review status of its own row",
    who: "reviewer",
    act: (client, sheetId) => upsert(client, sheetId, "r", { review_status: "approved" }),
    answer: [{ ann_id: "r" }],
    check: (rows) => expect(rows.r).toMatchObject({ author: people.reviewer.id, review_status: "approved" }),
  },
  {
    what: "editor's upsert does not bring back its row the owner deleted",
    who: "editor",
    before: (sheetId) => softDelete("owner", sheetId, "e"),
    act: (client, sheetId) => upsert(client, sheetId, "e"),
    answer: [],
    check: (rows) => expect(rows.e).toMatchObject({ deleted_by: people.owner.id, payload: { v: 0 } }),
  },
  // Deletes: own rows, any row for the owner; deleted_by recorded.
  {
    what: "editor deletes its own row",
    who: "editor",
    act: (client, sheetId) => client.rpc("soft_delete_markups_by_ann", { p_sheet: sheetId, p_ann_ids: ["e", "o"] }),
    answer: 1,
    check: (rows) => {
      expect(rows.e).toMatchObject({ deleted_by: people.editor.id });
      expect(rows.o!.deleted_at).toBeNull();
    },
  },
  {
    what: "owner deletes the editor's row",
    who: "owner",
    act: (client, _sheetId, ids) => client.rpc("soft_delete_markups", { p_ids: [ids.e] }),
    answer: 1,
    check: (rows) => expect(rows.e).toMatchObject({ deleted_by: people.owner.id }),
  },
  ...(["reviewer", "viewer", "stranger"] as const).map((who): Attempt => ({
    what: `${who} cannot delete others' rows`,
    who,
    act: (client, sheetId) => client.rpc("soft_delete_markups_by_ann", { p_sheet: sheetId, p_ann_ids: ["e", "o"] }),
    answer: 0,
    check: (rows) => expect([rows.e!.deleted_at, rows.o!.deleted_at]).toEqual([null, null]),
  })),
  // Revive: only what the caller deleted.
  {
    what: "editor cannot revive its row the owner deleted",
    who: "editor",
    before: (sheetId) => softDelete("owner", sheetId, "e"),
    act: (client, sheetId) => client.rpc("revive_markups", { p_sheet: sheetId, p_ann_ids: ["e"] }),
    answer: 0,
    check: (rows) => expect(rows.e!.deleted_at).not.toBeNull(),
  },
  {
    what: "editor revives the row it deleted itself",
    who: "editor",
    before: (sheetId) => softDelete("editor", sheetId, "e"),
    act: (client, sheetId) => client.rpc("revive_markups", { p_sheet: sheetId, p_ann_ids: ["e"] }),
    answer: 1,
    check: (rows) => expect(rows.e).toMatchObject({ deleted_at: null, deleted_by: null }),
  },
  // Content edit of any author's row: the owner only, the author kept.
  ...(["owner", "editor", "reviewer", "stranger"] as const).map((who): Attempt => ({
    what: `${who} ${who === "owner" ? "edits" : "cannot edit"} another author's content`,
    who,
    act: (client, sheetId) =>
      client.rpc("update_markup_content_by_ann", {
        p_sheet: sheetId,
        p_ann_id: who === "owner" ? "e" : "o",
        p_payload: { v: 9 },
        p_kind: "rect",
        p_page_index: 0,
        p_layer: "",
      }),
    answer: who === "owner" ? 1 : 0,
    check: (rows) =>
      who === "owner"
        ? expect(rows.e).toMatchObject({ author: people.editor.id, payload: { v: 9 } })
        : expect(rows.o).toMatchObject({ payload: { v: 0 } }),
  })),
  // Publish: own rows, all for the owner.
  {
    what: "editor publishes only its own row",
    who: "editor",
    act: (client, sheetId) => client.rpc("publish_markups_by_ann", { p_sheet: sheetId, p_ann_ids: ["e", "o"], p_publish: true }),
    answer: 1,
    check: (rows) => expect([rows.e!.visibility, rows.o!.visibility]).toEqual(["published", "private"]),
  },
  {
    what: "owner publishes the editor's row",
    who: "owner",
    act: (client, _sheetId, ids) => client.rpc("publish_markups", { p_ids: [ids.e], p_publish: true }),
    answer: 1,
    check: (rows) => expect(rows.e).toMatchObject({ visibility: "published", author: people.editor.id }),
  },
  ...(["viewer", "stranger"] as const).map((who): Attempt => ({
    what: `${who} cannot publish`,
    who,
    act: (client, sheetId) => client.rpc("publish_markups_by_ann", { p_sheet: sheetId, p_ann_ids: ["e", "o"], p_publish: true }),
    answer: 0,
    check: (rows) => expect([rows.e!.visibility, rows.o!.visibility]).toEqual(["private", "private"]),
  })),
  // Review: canApprove (owner, reviewer), on rows the reviewer can read: published here.
  ...(["owner", "reviewer", "editor", "viewer", "stranger"] as const).map((who): Attempt => {
    const allowed = who === "owner" || who === "reviewer";
    return {
      what: `${who} ${allowed ? "sets" : "cannot set"} review states`,
      who,
      before: async (sheetId) => {
        await server.sql(`update public.markups set visibility = 'published' where sheet_id = '${sheetId}'`);
      },
      act: (client, _sheetId, ids) => client.rpc("set_markup_review", { p_ids: [ids.e, ids.o], p_status: "approved" }),
      answer: allowed ? 2 : 0,
      check: (rows) => expect([rows.e!.review_status, rows.o!.review_status]).toEqual(allowed ? ["approved", "approved"] : ["none", "none"]),
    };
  }),
];

describe("markup ownership on the server", () => {
  it.each(attempts)("$what", async ({ who, before, act, answer, check }) => {
    const { sheetId, ids } = await seeded();
    await before?.(sheetId);
    const { data, error } = await act(people[who].client, sheetId, ids);
    expect(error).toBeNull();
    if (answer !== undefined) expect(data).toEqual(answer);
    await check(await rowsOf(sheetId));
  });
});
