// Field survey on the real server: rounds and their sheet links stay inside one project,
// field sets are read-only, one draft survey log per area and round, pushes compare and
// swap on the log's time, and survey photos are images under the project's survey prefix.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BUILT_IN_CRACK_SET, newSurveyEntry, type SurveyEntry } from "../../web/survey/model";
import { pushSurveyArea, type PushTarget } from "../../web/survey/store/push";
import { surveyStoreOn, type SurveyDraft } from "../../web/survey/store/offlineStore";
import { pushStoredArea, uploadSurveyPhoto } from "../../web/survey/store/sync";
import type { TransactionalStorageAdapter } from "../../web/core/offline/storage-adapter";
import {
  copySurveyRound,
  createSurveyRound,
  linkSheetsToSurveyRound,
  listSurveyRounds,
  loadSurveyEntryCounts,
  loadSurveySheetLinks,
} from "../../web/survey/rounds";
import { startServer, type TestServer } from "./harness";
import { castOfRoles, createSheet, type MarkupPerson, type RoleCast } from "./markups-fixture";
import { JPEG_BYTES, rows } from "./projects-fixture";

let server: TestServer;
let cast: RoleCast;
let roundId: string;
let otherRoundId: string;
let areaNo = 0;

beforeAll(async () => {
  server = await startServer();
  cast = await castOfRoles(server);
  roundId = (await createSurveyRound(cast.editor.client, cast.projectId, "  측정 1  ", "2026-12-18")).id;
  otherRoundId = (await createSurveyRound(cast.stranger.client, cast.otherProjectId, "남의 회차")).id;
}, 60_000);
afterAll(async () => server?.stop());

const nextArea = () => `지상 ${++areaNo}층 수직부재`;
const entry = (no: string, fields: Partial<SurveyEntry> = {}): SurveyEntry => ({ ...newSurveyEntry(no, crypto.randomUUID(), BUILT_IN_CRACK_SET.defs), ...fields });
const target = (area: string, round: string | null = roundId): PushTarget => ({ projectId: cast.projectId, sheetId: cast.sheetId, area, round, setKey: "crack_survey" });
const surveyLog = (who: MarkupPerson, fields: Record<string, unknown>) =>
  who.client
    .from("inspection_logs")
    .insert({ project_id: cast.projectId, inspection_date: "2026-12-18", inspection_type: "외관조사", area: nextArea(), body: { entries: [{ no: "1" }] }, ...fields })
    .select("id, updated_at");

/** "accepted", or the database code (or "refused") of the answer's error; 0 rows count as "none". */
async function answer(run: PromiseLike<{ data: unknown; error: { code?: string } | null }>): Promise<string> {
  const { data, error } = await run;
  if (error) return error.code ?? "refused";
  return Array.isArray(data) && data.length === 0 ? "none" : "accepted";
}

describe("rounds and sheet links", () => {
  it("creates a trimmed round on the given local day, read by members only", async () => {
    const rounds = await listSurveyRounds(cast.viewer.client, cast.projectId);
    expect(rounds.find((r) => r.id === roundId)).toMatchObject({ name: "측정 1", started_on: "2026-12-18", project_id: cast.projectId });
    expect(await listSurveyRounds(cast.stranger.client, cast.projectId)).toEqual([]);
  });

  it("links each sheet once, takes the round's project whatever is sent, and refuses a foreign sheet", async () => {
    const sheet = await createSheet(cast.owner, cast.projectId);
    await linkSheetsToSurveyRound(cast.editor.client, cast.projectId, roundId, [sheet, sheet]);
    await linkSheetsToSurveyRound(cast.editor.client, cast.projectId, roundId, [sheet]);
    const forged = await cast.editor.client
      .from("field_survey_sheets")
      .upsert({ survey_id: roundId, sheet_id: cast.sheetId, project_id: cast.otherProjectId }, { onConflict: "survey_id,sheet_id", ignoreDuplicates: true });
    expect(forged.error).toBeNull();
    expect(await rows(server, `select sheet_id = '${sheet}', project_id = '${cast.projectId}', origin from public.field_survey_sheets where survey_id = '${roundId}' order by sheet_id = '${sheet}' desc`)).toEqual([
      "t\tt\tupload",
      "f\tt\tupload",
    ]);
    await expect(linkSheetsToSurveyRound(cast.editor.client, cast.projectId, roundId, [cast.otherSheetId])).rejects.toThrow();
    const links = await loadSurveySheetLinks(cast.viewer.client, cast.projectId);
    expect([...(links.bySurvey.get(roundId) ?? [])].sort()).toEqual([sheet, cast.sheetId].sort());
    expect((await loadSurveySheetLinks(cast.stranger.client, cast.projectId)).bySurvey.size).toBe(0);
  });

  it("copies the newest round's sheets as copies and the first log of each area with new uids", async () => {
    const source = (await createSurveyRound(cast.editor.client, cast.projectId, "원본")).id;
    const area = nextArea();
    for (const no of ["1", "2"]) {
      await cast.editor.client.from("inspection_logs").insert({
        project_id: cast.projectId, inspection_date: "2026-12-18", inspection_type: "외관조사", area, survey_id: source,
        status: "draft", body: { setKey: "crack_survey", entries: [{ no, uid: crypto.randomUUID(), values: { member: "보" }, photos: [{ path: "local:abc", caption: "" }] }] },
      });
      // The second log of the area is a submitted one, so the one-draft rule lets it in.
      await server.sql(`update public.inspection_logs set status = 'submitted' where survey_id = '${source}' and status = 'draft'`);
    }
    const copy = await copySurveyRound(cast.editor.client, { projectId: cast.projectId, name: "측정 2", copyFrom: source, copySheetIds: [cast.sheetId], today: "2026-12-18" });
    expect(copy).toMatchObject({ copiedAreas: 1, copiedEntries: 1, failedAreas: 0, copiedSheets: 1 });
    const copied = JSON.parse((await rows(server, `select body from public.inspection_logs where survey_id = '${copy.survey.id}'`))[0]!) as { entries: Record<string, unknown>[] };
    expect(copied.entries).toHaveLength(1);
    expect(copied.entries[0]).toMatchObject({ no: "1", values: { member: "보" } });
    expect(copied.entries[0]!.photos).toBeUndefined();
    expect(await rows(server, `select origin from public.field_survey_sheets where survey_id = '${copy.survey.id}'`)).toEqual(["copy"]);
  });

  it("counts 1,200 logs whole, across pages", async () => {
    const round = (await createSurveyRound(cast.editor.client, cast.projectId, "많은 회차")).id;
    await server.sql(
      `insert into public.inspection_logs (project_id, inspection_date, inspection_type, area, survey_id, status, body)
       select '${cast.projectId}', '2026-12-18', '외관조사', 'bulk ' || i, '${round}', 'submitted',
              jsonb_build_object('entries', jsonb_build_array(jsonb_build_object('no', '1', 'sheetId', '${cast.sheetId}')))
         from generate_series(1, 1200) i`,
    );
    const counts = await loadSurveyEntryCounts(cast.viewer.client, cast.projectId, round);
    expect(counts.total).toBe(1200);
    expect(counts.bySheet.get(cast.sheetId)).toBe(1200);
  });
});

describe("refusals", () => {
  it.each<[string, () => PromiseLike<{ data: unknown; error: { code?: string } | null }>, string[]]>([
    ["a viewer starts a round", () => cast.viewer.client.from("field_surveys").insert({ project_id: cast.projectId, name: "x", started_on: "2026-12-18" }).select("id"), ["42501"]],
    ["a reviewer starts a round", () => cast.reviewer.client.from("field_surveys").insert({ project_id: cast.projectId, name: "x", started_on: "2026-12-18" }).select("id"), ["42501"]],
    ["a stranger starts a round", () => cast.stranger.client.from("field_surveys").insert({ project_id: cast.projectId, name: "x", started_on: "2026-12-18" }).select("id"), ["42501"]],
    ["a round's name is blank", () => cast.editor.client.from("field_surveys").insert({ project_id: cast.projectId, name: "   ", started_on: "2026-12-18" }).select("id"), ["23514"]],
    ["a viewer links a sheet", () => cast.viewer.client.from("field_survey_sheets").insert({ survey_id: roundId, sheet_id: cast.sheetId }).select("survey_id"), ["42501", "23505"]],
    ["a reviewer links a sheet", () => cast.reviewer.client.from("field_survey_sheets").insert({ survey_id: roundId, sheet_id: cast.sheetId }).select("survey_id"), ["42501", "23505"]],
    ["a viewer writes a survey log", () => surveyLog(cast.viewer, {}), ["42501"]],
    ["a reviewer writes a survey log", () => surveyLog(cast.reviewer, {}), ["42501"]],
    ["a log names another project's round", () => surveyLog(cast.editor, { survey_id: otherRoundId }), ["42501"]],
    ["a log's photo lies in another project", () => surveyLog(cast.editor, { body: { entries: [{ no: "1", photos: [{ path: `${cast.otherProjectId}/survey_x__1-1__a.jpg` }] }] } }), ["23514"]],
    ["a log's photo path climbs out", () => surveyLog(cast.editor, { body: { entries: [{ no: "1", photos: [{ path: `${cast.projectId}/survey_x/../../a.jpg` }] }] } }), ["23514"]],
    ["a survey log's entries are no list", () => surveyLog(cast.editor, { body: { entries: { no: "1" } } }), ["23514"]],
  ])("refuses when %s", async (_name, run, codes) => {
    expect(codes).toContain(await answer(run()));
  });

  it("hides rounds, links, logs and an organisation's field set from strangers and anon", async () => {
    const orgId = (await server.sql(`insert into public.orgs (name, created_by) values ('노르', '${cast.owner.id}') returning id`)).split("\n")[0]!.trim();
    await server.sql(`insert into public.org_members (org_id, user_id, role) values ('${orgId}', '${cast.owner.id}', 'owner')`);
    await server.sql(`insert into public.inspection_field_sets (org_id, set_key, name) values ('${orgId}', 'crack_survey', '우리 균열')`);
    const anon = server.client();
    for (const reader of [cast.stranger.client, anon]) {
      for (const table of ["field_surveys", "field_survey_sheets", "inspection_logs"]) {
        const { data } = await reader.from(table).select("*").eq("project_id", cast.projectId);
        expect(data ?? []).toEqual([]);
      }
    }
    const seen = async (who: typeof anon) => ((await who.from("inspection_field_sets").select("name").order("name")).data ?? []).map((r) => (r as { name: string }).name);
    expect(await seen(cast.stranger.client)).toEqual(["균열조사"]);
    expect(await seen(cast.owner.client)).toEqual(["균열조사", "우리 균열"]);
    expect(await seen(anon)).toEqual([]);
  });

  it("serves the built-in crack survey's twelve fields and takes no client writes", async () => {
    const { data } = await cast.viewer.client.from("inspection_field_defs").select("field_key, sort_order, default_value, options").order("sort_order");
    const defs = data as { field_key: string; sort_order: number; default_value: unknown; options: string[] }[];
    expect(defs.map((d) => d.field_key)).toEqual(BUILT_IN_CRACK_SET.defs.map((d) => d.fieldKey));
    expect(defs.map((d) => d.sort_order)).toEqual(BUILT_IN_CRACK_SET.defs.map((d) => d.sortOrder));
    expect(defs.find((d) => d.field_key === "qty_ea")?.default_value).toBe(1);
    expect(await answer(cast.owner.client.from("inspection_field_sets").insert({ set_key: "mine", name: "x" }).select("id"))).toBe("42501");
  });
});

describe("survey logs", () => {
  it("keeps one draft per area and round; the time round-trips to the microsecond; a stale or submitted log changes no row", async () => {
    const area = nextArea();
    const first = await surveyLog(cast.editor, { area, survey_id: roundId });
    expect(await answer(surveyLog(cast.owner, { area, survey_id: roundId }))).toBe("23505");
    const { id, updated_at } = (first.data as { id: string; updated_at: string }[])[0]!;
    // The server's text, trailing zeros of the microseconds dropped as PostgreSQL prints them:
    // a swap on it matches only if no digit was lost on the way.
    const swap = (stamp: string) =>
      cast.owner.client.from("inspection_logs").update({ body: { entries: [{ no: "2" }] } }).eq("id", id).eq("updated_at", stamp).select("id, updated_at");
    const moved = await swap(updated_at);
    expect((moved.data as unknown[]).length).toBe(1);
    expect(await answer(swap(updated_at))).toBe("none");
    await server.sql(`update public.inspection_logs set status = 'submitted' where id = '${id}'`);
    const now = (moved.data as { updated_at: string }[])[0]!.updated_at;
    expect(await answer(swap(now))).toBe("none");
  });

  it("pushes a new area, tells a second device stale, and updates once the device knows the server's entries", async () => {
    const area = nextArea();
    const one = entry("1");
    const created = await pushSurveyArea(cast.editor.client, target(area), [one, entry("2"), entry("3")], new Set());
    expect(created).toMatchObject({ kind: "create", pushed: 3 });
    const four = entry("4");
    const stale = await pushSurveyArea(cast.owner.client, target(area), [one, four], new Set([one.uid]));
    expect(stale).toMatchObject({ kind: "stale", unknownNumbers: ["2", "3"] });
    const body = JSON.parse((await rows(server, `select body from public.inspection_logs where id = '${created.logId}'`))[0]!) as { entries: { no: string }[] };
    const known = new Set(body.entries.map((e) => (e as unknown as { uid: string }).uid));
    const updated = await pushSurveyArea(cast.owner.client, target(area), [one, four], known);
    expect(updated).toMatchObject({ kind: "update", logId: created.logId });
    const after = JSON.parse((await rows(server, `select body from public.inspection_logs where id = '${created.logId}'`))[0]!) as { entries: { no: string }[] };
    expect(after.entries.map((e) => e.no).sort()).toEqual(["1", "2", "3", "4"]);
  });

  it("ends a viewer's push as an error with nothing written", async () => {
    const area = nextArea();
    const result = await pushSurveyArea(cast.viewer.client, target(area), [entry("1")], new Set());
    expect(result.kind).toBe("error");
    expect(await rows(server, `select count(*) from public.inspection_logs where area = '${area}'`)).toEqual(["0"]);
  });

  it("reports a submitted area as submitted and leaves it alone", async () => {
    const area = nextArea();
    const created = await pushSurveyArea(cast.editor.client, target(area, null), [entry("1")], new Set());
    await server.sql(`update public.inspection_logs set status = 'submitted' where id = '${created.logId}'`);
    expect((await pushSurveyArea(cast.editor.client, target(area, null), [entry("1")], new Set())).kind).toBe("submitted");
  });
});

describe("survey photos", () => {
  const jpeg = () => new Blob([JPEG_BYTES], { type: "image/jpeg" });
  const photo = (project = cast.projectId, ext = "jpg") => `${project}/survey_1f-vert__1-1__${crypto.randomUUID()}.${ext}`;

  it("lets a writer add an image once, members read it, and the uploader remove it", async () => {
    const path = photo();
    expect((await cast.editor.client.storage.from("drawings").upload(path, jpeg())).error).toBeNull();
    const again = await cast.editor.client.storage.from("drawings").upload(path, jpeg(), { upsert: true });
    expect(again.error).not.toBeNull();
    expect((await cast.viewer.client.storage.from("drawings").download(path)).error).toBeNull();
    expect((await cast.stranger.client.storage.from("drawings").download(path)).error).not.toBeNull();
    await cast.viewer.client.storage.from("drawings").remove([path]);
    expect(await rows(server, `select count(*) from storage.objects where name = '${path}'`)).toEqual(["1"]);
    await cast.editor.client.storage.from("drawings").remove([path]);
    expect(await rows(server, `select count(*) from storage.objects where name = '${path}'`)).toEqual(["0"]);
  });

  it("takes no page passed off as a photo", async () => {
    const page = new Blob(["<html><script>alert(1)</script></html>"], { type: "image/jpeg" });
    const path = photo();
    expect((await cast.editor.client.storage.from("drawings").upload(path, page)).error?.message).toMatch(/upload scan/);
    expect(await rows(server, `select count(*) from storage.objects where name = '${path}'`)).toEqual(["0"]);
  });

  it("keeps the photos a submitted log names from everyone, its uploader and the owner included", async () => {
    const round = (await createSurveyRound(cast.editor.client, cast.projectId, "제출 사진")).id;
    const [kept, loose] = [photo(), photo()];
    for (const path of [kept, loose]) expect((await cast.editor.client.storage.from("drawings").upload(path, jpeg())).error).toBeNull();
    await server.sql(
      `insert into public.inspection_logs (project_id, inspection_date, inspection_type, area, survey_id, status, body)
       values ('${cast.projectId}', '2026-12-18', '외관조사', 'photos submitted', '${round}', 'draft',
               '{"entries": [{"no": "1", "photos": [{"path": "${kept}"}]}]}'),
              ('${cast.projectId}', '2026-12-18', '외관조사', 'photos draft', '${round}', 'draft',
               '{"entries": [{"no": "1", "photos": [{"path": "${loose}"}]}]}');
       update public.inspection_logs set status = 'submitted' where area = 'photos submitted' and survey_id = '${round}'`,
    );
    for (const who of [cast.editor, cast.owner]) await who.client.storage.from("drawings").remove([kept]);
    expect(await rows(server, `select count(*) from storage.objects where name = '${kept}'`)).toEqual(["1"]);
    expect((await cast.editor.client.storage.from("drawings").upload(kept, jpeg(), { upsert: true })).error).not.toBeNull();
    await cast.editor.client.storage.from("drawings").remove([loose]);
    expect(await rows(server, `select count(*) from storage.objects where name = '${loose}'`)).toEqual(["0"]);
  });

  it.each<[string, () => MarkupPerson, () => string]>([
    ["a viewer uploads", () => cast.viewer, () => photo()],
    ["a reviewer uploads", () => cast.reviewer, () => photo()],
    ["a writer uploads into another project", () => cast.editor, () => photo(cast.otherProjectId)],
    ["a writer uploads a script", () => cast.editor, () => photo(cast.projectId, "html")],
  ])("refuses when %s", async (_name, who, path) => {
    const name = path();
    expect((await who().client.storage.from("drawings").upload(name, jpeg())).error).not.toBeNull();
    expect(await rows(server, `select count(*) from storage.objects where name = '${name}'`)).toEqual(["0"]);
  });
});

/** The device store, in memory: the contract side needs only its key and blob spaces. */
function deviceStore() {
  const kv = new Map<string, unknown>();
  const blobs = new Map<string, Uint8Array>();
  const adapter = {
    blobBackend: "idb",
    kvGet: async (k: string) => structuredClone(kv.get(k)),
    kvSet: async (k: string, v: unknown) => void kv.set(k, structuredClone(v)),
    kvDelete: async (k: string) => void kv.delete(k),
    kvList: async (prefix: string) => [...kv.keys()].filter((k) => k.startsWith(prefix)),
    blobPut: async (k: string, b: Uint8Array) => void blobs.set(k, b),
    blobGet: async (k: string) => blobs.get(k),
    blobDelete: async (k: string) => void blobs.delete(k),
    requestPersistent: async () => true,
    estimate: async () => ({ usageBytes: 0, quotaBytes: 0 }),
    kvWrite: async () => undefined,
  } as unknown as TransactionalStorageAdapter;
  return { store: surveyStoreOn(adapter), blobs };
}

describe("photo sync", () => {
  it("uploads local photos under their own id, stores the new paths, then drops the blobs and pushes", async () => {
    const { store, blobs } = deviceStore();
    const area = nextArea();
    const id = crypto.randomUUID();
    await store.putPhoto(id, JPEG_BYTES);
    const lost = crypto.randomUUID();
    const e = entry("1", { photos: [{ path: `local:${id}`, caption: "" }, { path: `local:${lost}`, caption: "" }] });
    const draft: SurveyDraft = { sheetId: cast.sheetId, projectId: cast.projectId, area, surveyId: roundId, setKey: "crack_survey", entries: [e], recent: {} };
    const result = await pushStoredArea(cast.editor.client, store, target(area), draft, new Set(), BUILT_IN_CRACK_SET.defs);
    expect(result).toMatchObject({ kind: "create", pushed: 1, photoFailures: 1 });
    const [uploaded, kept] = result.entries[0]!.photos;
    expect(uploaded!.path).toMatch(new RegExp(`^${cast.projectId}/survey_.*__${id}\\.jpg$`));
    expect(kept!.path).toBe(`local:${lost}`);
    expect(blobs.size).toBe(0);
    const body = (await rows(server, `select body->'entries'->0->'photos'->0->>'path' from public.inspection_logs where id = '${result.logId}'`))[0];
    expect(body).toBe(uploaded!.path);
    expect(await rows(server, `select count(*) from storage.objects where name = '${uploaded!.path}'`)).toEqual(["1"]);
  });

  it("counts a retried upload of the same photo as uploaded, once", async () => {
    const photoId = crypto.randomUUID();
    const photo = { projectId: cast.projectId, area: nextArea(), no: "1", seq: 1, file: new Blob([JPEG_BYTES], { type: "image/jpeg" }), photoId };
    const first = await uploadSurveyPhoto(cast.editor.client, photo);
    const again = await uploadSurveyPhoto(cast.editor.client, photo);
    expect(again).toEqual(first);
    expect(await rows(server, `select count(*) from storage.objects where name like '%${photoId}%'`)).toEqual(["1"]);
  });
});
