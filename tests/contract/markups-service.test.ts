// The markup service and the editor's save callbacks against the real server: the difference
// save, what row-level security and the procedures refuse, and the faults the save mends.
import { createClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { createMarkupCallbacks, type MarkupSheetContext } from "../../web/markups/callbacks";
import type { Markup } from "../../web/markups/markup";
import { createMarkupService, MARKUP_REQUEST_TIMED_OUT, MarkupReviewFailed } from "../../web/markups/service";
import { createMarkupSerializer } from "../../web/markups/pdf/serializer";
import { makePdf } from "../../web/documents/testPdf";
import { startServer, type TestServer } from "./harness";
import { createProject, createSheet, edit, rect, rowsOf, signedUp, type MarkupPerson } from "./markups-fixture";

let server: TestServer;
let owner: MarkupPerson;
let editor: MarkupPerson;
let reviewer: MarkupPerson;
let viewer: MarkupPerson;
let stranger: MarkupPerson;
let projectId: string;
let otherProjectId: string;

beforeAll(async () => {
  server = await startServer();
  [owner, editor, reviewer, viewer, stranger] = (await Promise.all(
    ["owner", "editor", "reviewer", "viewer", "stranger"].map((name) => signedUp(server, name)),
  )) as [MarkupPerson, MarkupPerson, MarkupPerson, MarkupPerson, MarkupPerson];
  projectId = await createProject(owner, [[editor, "editor"], [reviewer, "reviewer"], [viewer, "viewer"]], server);
  otherProjectId = await createProject(stranger, [], server);
});
afterAll(async () => {
  await server?.stop();
});

const ids = (markups: readonly Markup[]) => markups.map((m) => m.id).sort();
const liveIds = async (sheetId: string, author?: string) =>
  (await rowsOf(server, sheetId))
    .filter((r) => r.deleted_at === null && (!author || r.author === author))
    .map((r) => r.ann_id)
    .sort();

describe("difference save", () => {
  const a = rect();
  const b = rect();
  const c = rect();

  it.each([
    {
      what: "an empty list without a scope deletes every live markup of the author",
      markups: [] as Markup[],
      mode: "server-diff" as const,
      scope: undefined,
      author: "me",
      result: { upserted: 0, softDeleted: 2 },
      live: [] as string[],
    },
    { what: "an empty scope changes nothing", markups: [], mode: "server-diff" as const, scope: [], author: "me", result: { upserted: 0, softDeleted: 0 }, live: ["a", "b"] },
    { what: "a scope limits the deletions", markups: [a], mode: "server-diff" as const, scope: ["b"], author: "me", result: { upserted: 1, softDeleted: 1 }, live: ["a"] },
    { what: "without an author nothing is deleted", markups: [a], mode: "server-diff" as const, scope: undefined, author: null, result: { upserted: 1, softDeleted: 0 }, live: ["a", "b"] },
    { what: "a markup both kept and deleted is kept", markups: [a, c], mode: ["a", "b"], scope: undefined, author: "me", result: { upserted: 2, softDeleted: 1 }, live: ["a", "c"] },
  ])("$what", async ({ markups, mode, scope, author, result, live }) => {
    const sheetId = await createSheet(owner, projectId);
    const name = (id: string) => ({ [a.id]: "a", [b.id]: "b", [c.id]: "c" })[id]!;
    const real = (n: string) => ({ a: a.id, b: b.id, c: c.id })[n]!;
    await editor.markups.persistMarkups(sheetId, projectId, [a, b], editor.id);
    const saved = await editor.markups.persistMarkups(
      sheetId,
      projectId,
      markups,
      author === "me" ? editor.id : null,
      Array.isArray(mode) ? mode.map(real) : mode,
      scope?.map(real),
    );
    expect({ upserted: saved.upserted, softDeleted: saved.softDeleted }).toEqual(result);
    expect(saved.upsertedIds).toHaveLength(result.upserted);
    expect((await liveIds(sheetId)).map((id) => name(id!)).sort()).toEqual(live);
  });

  it("revives a markup deleted and added again under its id, without a second row", async () => {
    const sheetId = await createSheet(owner, projectId);
    await editor.markups.persistMarkups(sheetId, projectId, [a], editor.id);
    await editor.markups.persistMarkups(sheetId, projectId, [], editor.id);
    expect(await liveIds(sheetId)).toEqual([]);
    const saved = await editor.markups.persistMarkups(sheetId, projectId, [edit(a)], editor.id);
    expect(saved.upserted).toBe(1);
    expect((await rowsOf(server, sheetId)).map((r) => [r.ann_id, r.deleted_at])).toEqual([[a.id, null]]);
  });

  it("lists 2,500 markups whole, in paint order, ties broken by id", async () => {
    const sheetId = await createSheet(owner, projectId);
    const at = new Date("2026-03-01T00:00:00Z");
    const many = Array.from({ length: 2500 }, (_, i) => rect({ id: `ann_1_${String(i).padStart(5, "0")}`, createdAt: at, zOrder: i % 2 }));
    // One upsert: every row gets the same created_at, so paging must not lean on it alone.
    expect((await editor.markups.persistMarkups(sheetId, projectId, many, editor.id)).upserted).toBe(2500);
    const listed = await editor.markups.listMarkups(sheetId);
    expect(listed).toHaveLength(2500);
    const expected = [...many].sort((x, y) => (x.zOrder! - y.zOrder!) || (x.id < y.id ? -1 : 1)).map((m) => m.id);
    expect(listed.map((m) => m.id)).toEqual(expected);
    expect(listed.every((m) => m.author === editor.id && m.visibility === "private")).toBe(true);
    // A delete list longer than one request line.
    const saved = await editor.markups.persistMarkups(sheetId, projectId, [], editor.id, many.map((m) => m.id));
    expect(saved.softDeleted).toBe(2500);
  });

  it("moves the sheet's markup count and review counts, writing only changes", async () => {
    const sheetId = await createSheet(owner, projectId);
    const markups = [rect(), rect(), rect()];
    await owner.markups.persistMarkups(sheetId, projectId, markups, owner.id);
    await owner.markups.setMarkupReview(sheetId, [markups[0]!.id], "approved");
    await owner.markups.softDeleteMarkupsByAnn(sheetId, [markups[1]!.id]);
    const { data } = await owner.client.from("sheets").select("markup_count, review_status_counts").eq("id", sheetId).single();
    expect(data).toEqual({ markup_count: 2, review_status_counts: { approved: 1 } });
  });
});

describe("review, publish and owner edits", () => {
  it("raises MarkupReviewFailed for missing rows and partial writes", async () => {
    const sheetId = await createSheet(owner, projectId);
    const [x, y] = [rect(), rect()];
    await owner.markups.persistMarkups(sheetId, projectId, [x, y], owner.id);
    await expect(owner.markups.setMarkupReview(sheetId, ["ann_none"], "approved")).rejects.toMatchObject({
      name: "MarkupReviewFailed",
      affected: 0,
      requested: 1,
      message: "review write affected 0 of 1 requested rows",
    });
    const partial = owner.markups.setMarkupReview(sheetId, [x.id, y.id, "ann_none"], "inReview");
    await expect(partial).rejects.toBeInstanceOf(MarkupReviewFailed);
    await expect(partial).rejects.toMatchObject({ affected: 2, requested: 3 });
    // The same status twice is still a success.
    expect(await owner.markups.setMarkupReview(sheetId, [x.id], "inReview")).toBe(1);
    await owner.markups.publishMarkupsByAnn(sheetId, [x.id, y.id], true);
    expect(await reviewer.markups.setMarkupReview(sheetId, [x.id, y.id], "approved")).toBe(2);
  });

  it("keeps a markup private after its author unpublished it, whatever auto-share sends", async () => {
    const sheetId = await createSheet(owner, projectId);
    const m = rect();
    const callbacks = callbacksFor(editor, sheetId);
    await callbacks.onAutoShareMarkups([m], []);
    expect((await rowsOf(server, sheetId))[0]!.visibility).toBe("published");
    expect(await callbacks.onPublishMarkups([m.id], false)).toBe(1);
    await callbacks.onAutoShareMarkups([edit(m)], [m.id]);
    expect((await rowsOf(server, sheetId))[0]).toMatchObject({ visibility: "private" });
    expect(await callbacks.onPublishMarkups([m.id], true)).toBe(1);
    expect((await rowsOf(server, sheetId))[0]!.visibility).toBe("published");
  });

  it("lets only the owner rewrite another author's markup", async () => {
    const sheetId = await createSheet(owner, projectId);
    const m = rect({ label: "before" });
    await editor.markups.persistMarkups(sheetId, projectId, [m], editor.id);
    expect(await reviewer.markups.updateMarkupContentByAnn(sheetId, { ...m, label: "reviewer" })).toBe(0);
    expect(await owner.markups.updateMarkupContentByAnn(sheetId, { ...m, label: "owner" })).toBe(1);
    const row = (await rowsOf(server, sheetId))[0]!;
    expect(row).toMatchObject({ author: editor.id, payload: expect.objectContaining({ label: "owner" }) });
  });
});

describe("refusals", () => {
  let sheetId: string;
  let published: Markup;
  let ownerPrivate: Markup;

  beforeAll(async () => {
    sheetId = await createSheet(owner, projectId);
    published = rect();
    ownerPrivate = rect();
    await owner.markups.persistMarkups(sheetId, projectId, [published, ownerPrivate], owner.id);
    await owner.markups.publishMarkupsByAnn(sheetId, [published.id], true);
  });

  it.each([
    ["a stranger reads nothing", async () => expect(await stranger.markups.listMarkups(sheetId)).toEqual([])],
    ["a stranger writes nothing", async () => expect((await stranger.markups.persistMarkups(sheetId, projectId, [rect()], stranger.id)).upserted).toBe(0)],
    ["a viewer writes nothing", async () => expect((await viewer.markups.persistMarkups(sheetId, projectId, [rect()], viewer.id)).upserted).toBe(0)],
    ["a member never sees another's private row", async () => expect(ids(await editor.markups.listMarkups(sheetId))).toEqual([published.id])],
    [
      "an editor's upsert of another's row is skipped",
      async () => {
        const saved = await editor.markups.persistMarkups(sheetId, projectId, [edit(published, { label: "hijack" })], editor.id);
        expect(saved.upserted).toBe(0);
        expect((await rowsOf(server, sheetId)).find((r) => r.ann_id === published.id)!.payload).not.toHaveProperty("label");
      },
    ],
    ["an editor deletes no other's row", async () => expect(await editor.markups.softDeleteMarkupsByAnn(sheetId, [published.id])).toBe(0)],
    ["an editor's list delete spares others' rows", async () => expect((await editor.markups.persistMarkups(sheetId, projectId, [], null, [published.id])).softDeleted).toBe(0)],
    ["an editor may not review", async () => expect(editor.markups.setMarkupReview(sheetId, [published.id], "approved")).rejects.toMatchObject({ affected: 0, requested: 1 })],
    ["an editor may not edit content by ann id", async () => expect(await editor.markups.updateMarkupContentByAnn(sheetId, { ...published, label: "x" })).toBe(0)],
    ["an editor may not publish another's row", async () => expect(await editor.markups.publishMarkupsByAnn(sheetId, [ownerPrivate.id], true)).toBe(0)],
    [
      "a second backfill inserts nothing",
      async () => {
        const answer = await owner.client.rpc("backfill_markup", {
          p_sheet: sheetId, p_ann_id: "ann_legacy", p_kind: "rect", p_payload: {}, p_page_index: 0, p_layer: "기본", p_review_status: "none", p_author: null,
        });
        expect(answer).toMatchObject({ data: 0, error: null });
      },
    ],
    ["nobody deletes a row through the table", async () => {
      const { error } = await owner.client.from("markups").delete().eq("sheet_id", sheetId);
      expect(error?.message).toMatch(/permission denied/);
      expect(await liveIds(sheetId)).toHaveLength(2);
    }],
    ["anon calls no procedure", async () => {
      const { error } = await server.client().rpc("soft_delete_markups", { p_ids: [] });
      expect(error).not.toBeNull();
    }],
  ])("%s", async (_what, check) => {
    await check();
  });

  it("fills author, project, visibility and times itself, whatever the client sends", async () => {
    const m = rect();
    const { data, error } = await editor.client
      .from("markups")
      .upsert(
        {
          sheet_id: sheetId, project_id: otherProjectId, ann_id: m.id, kind: "rect", payload: {}, author: owner.id,
          visibility: "published", published_at: "2020-01-01T00:00:00Z", deleted_at: "2020-01-01T00:00:00Z",
          created_by_agent_id: "agent", review_status: "approved", created_at: "2020-01-01T00:00:00Z",
        },
        { onConflict: "sheet_id,ann_id" },
      )
      .select("project_id, author, visibility, published_at, deleted_at, created_by_agent_id, review_status, created_at");
    expect(error).toBeNull();
    expect(data).toEqual([
      expect.objectContaining({ project_id: projectId, author: editor.id, visibility: "private", published_at: null, deleted_at: null, created_by_agent_id: null, review_status: "none" }),
    ]);
    expect((data as { created_at: string }[])[0]!.created_at.startsWith("2020")).toBe(false);
  });

  it.each([
    ["a payload that is not an object", { payload: [1, 2] }],
    ["a negative page", { page_index: -1 }],
    ["an unknown review status", { review_status: "maybe" }],
  ])("refuses %s", async (_what, fields) => {
    // As the owner, who may set a review status: the check itself must refuse.
    const { error } = await owner.client
      .from("markups")
      .insert({ sheet_id: sheetId, project_id: projectId, ann_id: rect().id, kind: "rect", payload: {}, ...fields });
    expect(error?.message).toMatch(/check constraint/);
  });
});

function callbacksFor(person: MarkupPerson, sheetId: string, service = person.markups) {
  const context: MarkupSheetContext = { currentSheetId: sheetId, viewedSheetId: sheetId, projectId, userId: person.id, online: true };
  return createMarkupCallbacks({ getContext: () => context, service });
}

// Counts the markup upserts a client sends, and how many rows they carry.
function countingClient(person: MarkupPerson, hang?: () => boolean) {
  const sent: number[] = [];
  const client = createClient(server.apiUrl, server.publishableKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket as never },
    accessToken: async () => (await person.client.auth.getSession()).data.session!.access_token,
    global: {
      fetch: (async (input: RequestInfo | URL, init?: RequestInit) => {
        const url = String(input);
        if (url.includes("/rest/v1/markups") && init?.method === "POST") {
          sent.push((JSON.parse(String(init.body)) as unknown[]).length);
          if (hang?.()) {
            return new Promise((_, fail) => init.signal?.addEventListener("abort", () => fail(new DOMException("aborted", "AbortError"))));
          }
        }
        return fetch(input, init);
      }) as typeof fetch,
    },
  });
  return { client, sent };
}

describe("faults the save mends", () => {
  it("sends only changed markups, deletes the ones gone, and never overwrites another tab's edit", async () => {
    const sheetId = await createSheet(owner, projectId);
    const first = countingClient(editor);
    const tabA = callbacksFor(editor, sheetId, createMarkupService(first.client));
    const markups = Array.from({ length: 5 }, () => rect());
    await tabA.onLoadMarkups();
    await tabA.onPersistMarkups(markups, []);
    const second = countingClient(editor);
    const tabB = callbacksFor(editor, sheetId, createMarkupService(second.client));
    const loaded = await tabB.onLoadMarkups();
    expect(ids(loaded)).toEqual(ids(markups));

    // Tab A edits one markup; tab B, holding the old copy, saves its own unrelated change.
    await tabA.onPersistMarkups([edit(markups[0]!, { label: "newer" }), ...markups.slice(1)], ids(markups));
    const extra = rect();
    await tabB.onPersistMarkups([...loaded, extra], ids(loaded));
    expect(first.sent).toEqual([5, 1]);
    expect(second.sent).toEqual([1]);
    const rows = await rowsOf(server, sheetId);
    expect(rows.find((r) => r.ann_id === markups[0]!.id)!.payload).toMatchObject({ label: "newer" });

    // A delete in tab B removes only that markup; tab A's new markup (unknown to B) stays.
    const onlyA = rect();
    await tabA.onPersistMarkups([edit(markups[0]!, { label: "newer" }), ...markups.slice(1), onlyA], ids(markups));
    const [dropped, ...kept] = loaded;
    await tabB.onPersistMarkups([...kept, extra], [...ids(loaded), extra.id]);
    expect(await liveIds(sheetId)).toEqual([...ids(kept), extra.id, onlyA.id].sort());
    expect(await liveIds(sheetId)).not.toContain(dropped!.id);
  });

  it("deletes a markup that an overlapping save sent after the user deleted it", async () => {
    const sheetId = await createSheet(owner, projectId);
    const tab = callbacksFor(editor, sheetId);
    const m = rect();
    // The second save starts while the first is still running: the editor's last saved set
    // does not know m yet.
    const firstSave = tab.onPersistMarkups([m], []);
    const secondSave = tab.onPersistMarkups([], []);
    await Promise.all([firstSave, secondSave]);
    expect(await liveIds(sheetId)).toEqual([]);
  });

  it("keeps an owner's delete of another's markup", async () => {
    const sheetId = await createSheet(owner, projectId);
    const m = rect();
    await editor.markups.persistMarkups(sheetId, projectId, [m], editor.id);
    expect(await owner.markups.softDeleteMarkupsByAnn(sheetId, [m.id])).toBe(1);
    const saved = await editor.markups.persistMarkups(sheetId, projectId, [edit(m)], editor.id);
    expect(saved.upserted).toBe(0);
    expect(await liveIds(sheetId)).toEqual([]);
    // The owner may bring back what the owner deleted.
    expect((await owner.client.rpc("revive_markups", { p_sheet: sheetId, p_ann_ids: [m.id] })).data).toBe(1);
  });

  it("gives up a hung request after its time limit, keeps the edits and frees the lock", async () => {
    const sheetId = await createSheet(owner, projectId);
    let hang = true;
    const { client } = countingClient(editor, () => hang);
    const tab = callbacksFor(editor, sheetId, createMarkupService(client, { requestTimeoutMs: 300 }));
    const m = rect();
    await expect(tab.onPersistMarkups([m], [])).rejects.toThrow(MARKUP_REQUEST_TIMED_OUT);
    hang = false;
    // The next save still sends the markup the failed one could not.
    await tab.onPersistMarkups([m], []);
    expect(await liveIds(sheetId)).toEqual([m.id]);
  });
});

describe("legacy backfill", () => {
  it("moves markups kept inside the PDF into the table once, and the load waits for it", async () => {
    const sheetId = await createSheet(owner, projectId);
    const embedded = [rect({ label: "old one", author: "someone", visibility: "private" }), rect({ reviewStatus: "approved" })];
    const pdf = await createMarkupSerializer().serialize(await makePdf([{ width: 595, height: 842 }]), embedded);
    let downloads = 0;
    const download = async () => {
      downloads += 1;
      return pdf;
    };
    const context: MarkupSheetContext = { currentSheetId: sheetId, viewedSheetId: sheetId, projectId, userId: editor.id, online: true };
    const callbacks = createMarkupCallbacks({ getContext: () => context, service: editor.markups, downloadSheetFile: download });
    callbacks.startBackfill({ id: sheetId, fileType: "pdf" });
    const loaded = await callbacks.onLoadMarkups();
    expect(ids(loaded)).toEqual(ids(embedded));
    expect(loaded.every((m) => m.author === editor.id && m.visibility === "published")).toBe(true);
    expect(loaded.find((m) => m.id === embedded[0]!.id)!.label).toBe("old one");
    const { data } = await owner.client.from("sheets").select("markup_count").eq("id", sheetId).single();
    expect(data).toEqual({ markup_count: 2 });
    expect(await editor.markups.backfillEmbeddedMarkups({ id: sheetId }, download)).toEqual({ migrated: 0, ran: false });
    expect(downloads).toBe(1);
  });

  it("never runs for a sheet that has only deleted rows", async () => {
    const sheetId = await createSheet(owner, projectId);
    await editor.markups.persistMarkups(sheetId, projectId, [rect()], editor.id);
    await editor.markups.persistMarkups(sheetId, projectId, [], editor.id);
    const download = async () => {
      throw new Error("not asked for");
    };
    expect(await editor.markups.backfillEmbeddedMarkups({ id: sheetId }, download)).toEqual({ migrated: 0, ran: false });
  });
});
