// Uploads after the rights behind them changed: signed URLs carry their signer's rights as they
// are when the file arrives, guest grants end with their link, photo rows name only their
// author's files, and a locked version's files stay as they were.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createExternalToken } from "../../web/workflows/guest/links";
import { startServer, type TestServer } from "./harness";
import { createProject, createSheet, signedUp, type MarkupPerson } from "./markups-fixture";
import { JPEG_BYTES, pdfBytes } from "./projects-fixture";

let server: TestServer;
let owner: MarkupPerson;
let editor: MarkupPerson;
let reviewer: MarkupPerson;
let projectId: string;

beforeAll(async () => {
  server = await startServer({ env: { NORVANE_GUEST_CALLS_PER_MINUTE: "10000", NORVANE_GUEST_FAILURES_PER_10_MINUTES: "10000" } });
  [owner, editor, reviewer] = (await Promise.all(["owner", "editor", "reviewer"].map((name) => signedUp(server, name)))) as [
    MarkupPerson,
    MarkupPerson,
    MarkupPerson,
  ];
  projectId = await createProject(owner, [[editor, "editor"], [reviewer, "reviewer"]], server);
}, 60_000);
afterAll(async () => server?.stop());

/** A version whose file may be written now: clean, unlocked, named by the sheet row. */
async function writableSheet(): Promise<{ sheetId: string; file: string }> {
  const sheetId = await createSheet(owner, projectId);
  const file = `${projectId}/${sheetId}__v1.pdf`;
  // Named before its file arrives, which the sheet's own trigger would not allow.
  await server.sql(
    `set session_replication_role = replica;
     update public.sheets set storage_path = '${file}', scan_status = 'clean', file_type = 'pdf' where id = '${sheetId}'`,
  );
  return { sheetId, file };
}
const objects = async (name: string) => Number(await server.sql(`select count(*) from storage.objects where name = '${name}'`));
const drawings = () => server.client().storage.from("drawings");

describe("a signed upload URL", () => {
  it("is not given for replacing a drawing", async () => {
    const { file } = await writableSheet();
    const { error } = await editor.client.storage.from("drawings").createSignedUploadUrl(file, { upsert: true });
    expect(error?.message).toMatch(/cannot replace a drawing/);
  });

  it.each([
    ["the owner locks the sheet", (sheetId: string) => `update public.sheets set locked_at = now() where id = '${sheetId}'`],
    [
      "the owner removes the editor",
      () => `delete from public.project_members where project_id = '${projectId}' and user_id = '${editor.id}'`,
    ],
  ])("writes nothing once %s", async (_what, change) => {
    const { sheetId, file } = await writableSheet();
    const signed = await editor.client.storage.from("drawings").createSignedUploadUrl(file);
    expect(signed.error).toBeNull();
    await server.sql(change(sheetId));
    const { error } = await drawings().uploadToSignedUrl(file, signed.data!.token, await pdfBytes(), { contentType: "application/pdf" });
    expect(error).not.toBeNull();
    expect(await objects(file)).toBe(0);
    await server.sql(
      `insert into public.project_members (project_id, user_id, role, status) values ('${projectId}', '${editor.id}', 'editor', 'active')
       on conflict (project_id, user_id) do update set status = 'active'`,
    );
  });

  it("of a guest link writes nothing once the link is revoked", async () => {
    const { sheetId } = await writableSheet();
    const { data: issue, error } = await editor.client.rpc("create_issue", {
      p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 2, p_title: "누수", p_desc: "", p_priority: "normal", p_assignee: null, p_due: null,
    });
    expect(error).toBeNull();
    const link = await createExternalToken(editor.client, "issue", { targetId: (issue as { id: string }).id, scope: "respond", email: "p@example.com" });
    const { data: grant } = await server.client().functions.invoke("external-upload", { body: { token: link.token, contentType: "image/jpeg" } });
    const { path, token } = grant as { path: string; token: string };
    await server.sql(`update public.external_tokens set revoked_at = now() where target_id = '${(issue as { id: string }).id}'`);
    const put = await drawings().uploadToSignedUrl(path, token, JPEG_BYTES, { contentType: "image/jpeg" });
    expect(put.error).not.toBeNull();
    expect(await objects(path)).toBe(0);
  });
});

describe("issue photos", () => {
  it("name only files their author uploaded, and a file another row names stays", async () => {
    const { sheetId } = await writableSheet();
    const { data: issue } = await editor.client.rpc("create_issue", {
      p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 2, p_title: "균열", p_desc: "", p_priority: "normal", p_assignee: null, p_due: null,
    });
    const issueId = (issue as { id: string }).id;
    const photo = `${projectId}/issue_${issueId}__${crypto.randomUUID()}.jpg`;
    const uploaded = await editor.client.storage.from("drawings").upload(photo, JPEG_BYTES, { contentType: "image/jpeg" });
    expect(uploaded.error).toBeNull();
    expect((await editor.client.from("issue_photos").insert({ issue_id: issueId, storage_path: photo })).error).toBeNull();

    const borrowed = await reviewer.client.from("issue_photos").insert({ issue_id: issueId, storage_path: photo });
    expect(borrowed.error?.code).toBe("42501");

    // A second row naming the file (as older data may hold): removing it keeps the file.
    await server.sql(`insert into public.issue_photos (issue_id, project_id, storage_path) values ('${issueId}', '${projectId}', '${photo}')`);
    const removed = await editor.client.from("issue_photos").delete().eq("added_by", editor.id).select("id");
    expect(removed.data).toHaveLength(1);
    expect(await objects(photo)).toBe(1);
  });
});

describe("a locked version", () => {
  it("keeps its thumbnail", async () => {
    const { sheetId } = await writableSheet();
    await server.sql(`update public.sheets set locked_at = now() where id = '${sheetId}'`);
    const thumb = `${projectId}/thumb_${sheetId}.jpg`;
    const { error } = await editor.client.storage.from("drawings").upload(thumb, JPEG_BYTES, { contentType: "image/jpeg", upsert: true });
    expect(error).not.toBeNull();
    expect(await objects(thumb)).toBe(0);
  });
});
