// Tags, member groups and share links on the server: who may read and write them, and what a
// share link hands a holder without an account.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { fetchPut, uploadSheetVersion } from "../../web/projects/service";
import { addGroupMember, createProjectGroup, listProjectGroupMembers, listProjectGroups } from "../../web/projects/service/groups";
import {
  createSheetShareToken,
  fetchSharedSheet,
  isActiveShareLink,
  listSheetShareLinks,
  revokeSheetShareToken,
} from "../../web/projects/service/shares";
import { attachSheetTag, createProjectTag, listProjectTags, listSheetTags } from "../../web/projects/service/tags";
import { startServer, type TestServer } from "./harness";
import { castOfRoles, type RoleCast } from "./markups-fixture";
import { fileOf, pdfBytes } from "./projects-fixture";

let server: TestServer;
let cast: RoleCast;
let storedSheetId: string;
let ifcSheetId: string;

beforeAll(async () => {
  server = await startServer({ env: { NORVANE_GUEST_CALLS_PER_MINUTE: "40", NORVANE_GUEST_FAILURES_PER_10_MINUTES: "1000" } });
  cast = await castOfRoles(server);
  const file = fileOf(await pdfBytes(2), "평면도.pdf");
  const view = await uploadSheetVersion(cast.owner.client, cast.projectId, file, {}, undefined, { put: fetchPut, ensureThumbnail: () => {} });
  storedSheetId = view.id;
  const { data } = await cast.owner.client
    .from("sheets")
    .insert({ project_id: cast.projectId, name: "model", sheet_no: "IFC-1", file_type: "ifc" })
    .select("id")
    .single();
  ifcSheetId = (data as { id: string }).id;
  // A stored IFC model, put in place past the upload's own checks.
  await server.sql(`set session_replication_role = replica;
    update public.sheets set storage_path = 'x/model.ifc', scan_status = 'clean' where id = '${ifcSheetId}'`);
}, 120_000);
afterAll(async () => server?.stop());

const message = async (work: () => Promise<unknown>): Promise<string> => work().then(() => "ok", (error: Error) => error.message);

describe("tags and groups", () => {
  it("are written by owners and editors, read by every member, and checked on the server", async () => {
    const tag = await createProjectTag(cast.editor.client, cast.projectId, { name: "  1차 검토 " });
    expect(tag).toMatchObject({ name: "1차 검토", color: "#6b7280" });
    const foreignTag = await createProjectTag(cast.stranger.client, cast.otherProjectId, { name: "남의 태그" });
    const group = await createProjectGroup(cast.owner.client, cast.projectId, { name: "설비팀" });
    expect(group?.color).toBe("#6e56cf");

    const refusals: [string, () => Promise<unknown>][] = [
      ["viewer adds a tag", () => createProjectTag(cast.viewer.client, cast.projectId, { name: "x" })],
      ["reviewer adds a tag", () => createProjectTag(cast.reviewer.client, cast.projectId, { name: "x" })],
      ["stranger tags a sheet", () => attachSheetTag(cast.stranger.client, cast.sheetId, tag.id, cast.projectId)],
      ["a foreign tag on a sheet", () => attachSheetTag(cast.owner.client, cast.sheetId, foreignTag.id, cast.projectId)],
      ["a colour that is no #rrggbb", () => createProjectTag(cast.owner.client, cast.projectId, { name: "x", color: "red;background:url(x)" })],
      ["a name over 40 characters", () => createProjectTag(cast.owner.client, cast.projectId, { name: "가".repeat(41) })],
      ["viewer adds a group", () => createProjectGroup(cast.viewer.client, cast.projectId, { name: "x" })],
      ["a stranger joins a group", () => addGroupMember(cast.owner.client, group!.id, cast.stranger.id, cast.projectId)],
    ];
    for (const [what, work] of refusals) expect(await message(work), what).not.toBe("ok");

    await attachSheetTag(cast.editor.client, cast.sheetId, tag.id, cast.otherProjectId);
    await addGroupMember(cast.editor.client, group!.id, cast.viewer.id, cast.otherProjectId);
    // The project of an assignment comes from its sheet or group, never from the caller.
    expect(await listSheetTags(cast.viewer.client, cast.projectId)).toEqual([{ sheet_id: cast.sheetId, tag_id: tag.id, project_id: cast.projectId }]);
    expect((await listProjectTags(cast.viewer.client, cast.projectId)).map((t) => t.name)).toEqual(["1차 검토"]);
    expect(await listProjectGroups(cast.stranger.client, cast.projectId)).toEqual([]);
    expect(await listProjectGroupMembers(cast.viewer.client, cast.projectId)).toEqual([
      { group_id: group!.id, user_id: cast.viewer.id, project_id: cast.projectId },
    ]);
  });
});

describe("share links", () => {
  const backend = () => ({ url: server.apiUrl, key: server.publishableKey });

  it("are issued only by owners and editors for a stored drawing that is not IFC, with a clamped lifetime", async () => {
    const refusals: [string, () => Promise<unknown>][] = [
      ["viewer", () => createSheetShareToken(cast.viewer.client, storedSheetId)],
      ["stranger", () => createSheetShareToken(cast.stranger.client, storedSheetId)],
      ["IFC drawing", () => createSheetShareToken(cast.owner.client, ifcSheetId)],
      ["no stored file", () => createSheetShareToken(cast.owner.client, cast.sheetId)],
    ];
    for (const [what, work] of refusals) expect(await message(work), what).not.toBe("ok");

    await createSheetShareToken(cast.editor.client, storedSheetId, 100000);
    const [link] = await listSheetShareLinks(cast.editor.client, storedSheetId);
    const hours = (Date.parse(link!.expires_at) - Date.parse(link!.created_at)) / 3_600_000;
    expect(Math.round(hours)).toBe(2160);
    expect(await listSheetShareLinks(cast.viewer.client, storedSheetId)).toEqual([]);
    // The token's hash is no client's to read.
    expect((await cast.owner.client.from("share_links").select("token_hash")).error).not.toBeNull();
  });

  it("open the drawing with only its published live markups, and stop at once when revoked or expired", async () => {
    const insert = (ann: string, visibility: string, deleted: boolean) =>
      server.sql(`insert into public.markups (sheet_id, project_id, ann_id, kind, payload, visibility, author, deleted_at)
        values ('${storedSheetId}', '${cast.projectId}', '${ann}', 'rect', '{"geometry":{"type":"rect","points":[{"x":1,"y":2},{"x":3,"y":4}]}}',
        '${visibility}', '${cast.owner.id}', ${deleted ? "now()" : "null"})`);
    await insert("ann_pub", "published", false);
    await insert("ann_private", "private", false);
    await insert("ann_gone", "published", true);

    const { token } = await createSheetShareToken(cast.owner.client, storedSheetId);
    const shared = await fetchSharedSheet(token, backend());
    expect(shared).toMatchObject({ sheetName: "평면도", pageCount: 2 });
    expect(shared.file.name).toBe("평면도.pdf");
    expect(new TextDecoder().decode((await shared.file.arrayBuffer()).slice(0, 5))).toBe("%PDF-");
    expect(shared.markups.map((m) => [m.id, m.visibility, m.author])).toEqual([["ann_pub", "published", undefined]]);

    const raw = await fetch(`${server.apiUrl}/functions/v1/share-sheet`, {
      method: "POST",
      headers: { "Content-Type": "application/json", apikey: server.publishableKey, Authorization: `Bearer ${server.publishableKey}` },
      body: JSON.stringify({ token }),
    });
    const body = JSON.stringify(await raw.json());
    expect(body).not.toContain(cast.owner.id);
    expect(body).not.toContain("storagePath");

    const [newest] = await listSheetShareLinks(cast.owner.client, storedSheetId);
    await revokeSheetShareToken(cast.owner.client, newest!.id);
    const second = await createSheetShareToken(cast.owner.client, storedSheetId);
    await server.sql(`update public.share_links set expires_at = now() - interval '1 second' where revoked_at is null and created_at = (select max(created_at) from public.share_links)`);
    for (const dead of [token, second.token, "guessed-token"]) {
      expect(await message(() => fetchSharedSheet(dead, backend()))).toBe("유효하지 않거나 만료된 링크입니다");
    }
    const links = await listSheetShareLinks(cast.owner.client, storedSheetId);
    expect(links.filter((l) => isActiveShareLink(l)).length).toBe(1);
  });

  it("answers 429 to an address past the guest limit", async () => {
    let status = 0;
    for (let i = 0; i < 60 && status !== 429; i++) {
      const answer = await fetch(`${server.apiUrl}/functions/v1/share-sheet`, {
        method: "POST",
        headers: { "Content-Type": "application/json", apikey: server.publishableKey, Authorization: `Bearer ${server.publishableKey}` },
        body: JSON.stringify({ token: "nope" }),
      });
      status = answer.status;
    }
    expect(status).toBe(429);
  });
});
