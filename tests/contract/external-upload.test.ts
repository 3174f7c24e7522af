// Guest attachments on the server: "external-upload" grants a name only to a live, unanswered
// respond link of an issue or a submittal, the signed upload holds the bytes to the grant's
// size and type as they arrive, and only a granted, arrived, unregistered name registers.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { externalRespondSubmittal } from "../../web/workflows/guest/guest-service";
import { attachIssuePhotoAsGuest, attachSubmittalFileAsGuest } from "../../web/workflows/guest/guest-upload";
import { createExternalToken, listExternalTokens, revokeExternalToken, type ExternalScope } from "../../web/workflows/guest/links";
import { createRfi } from "../../web/workflows/rfis/service";
import { startServer, type TestServer } from "./harness";
import { createProject, createSheet, signedUp, type MarkupPerson } from "./markups-fixture";

const SUBMITTAL_MAX = 64 * 1024;
const PNG = Buffer.concat([Buffer.from("\x89PNG\r\n\x1a\n", "latin1"), Buffer.alloc(64, 7)]);
const PDF = Buffer.from("%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n");

let server: TestServer;
let owner: MarkupPerson;
let editor: MarkupPerson;
let guest: SupabaseClient;
let projectId: string;
let sheetId: string;

beforeAll(async () => {
  // Limits per address have their own tests; every call here comes from one address.
  server = await startServer({
    env: {
      NORVANE_GUEST_CALLS_PER_MINUTE: "10000",
      NORVANE_GUEST_FAILURES_PER_10_MINUTES: "10000",
      NORVANE_GUEST_SUBMITTAL_MAX_BYTES: String(SUBMITTAL_MAX),
    },
  });
  [owner, editor] = await Promise.all([signedUp(server, "owner"), signedUp(server, "editor")]);
  projectId = await createProject(owner, [[editor, "editor"]], server);
  sheetId = await createSheet(owner, projectId);
  guest = server.client();
}, 60_000);
afterAll(async () => server?.stop());

type Kind = "issue" | "submittal" | "rfi";
async function record(kind: Kind): Promise<string> {
  if (kind === "rfi") return (await createRfi(editor.client, { projectId, subject: "창호", question: "두께?" })).id;
  const { data, error } =
    kind === "submittal"
      ? await editor.client.rpc("create_submittal", { p_project: projectId, p_title: "창호 제작도" })
      : await editor.client.rpc("create_issue", {
          p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 2, p_title: "누수", p_desc: "", p_priority: "normal", p_assignee: null, p_due: null,
        });
  if (error) throw new Error(error.message);
  return (data as { id: string }).id;
}
async function link(kind: Kind, scope: ExternalScope = "respond") {
  const id = await record(kind);
  const { token } = await createExternalToken(editor.client, kind, { targetId: id, scope, email: "partner@example.com" });
  return { id, token };
}

interface Grant {
  path: string;
  token: string;
  signedUrl: string;
  maxBytes: number;
}
async function grant(token: string, contentType: string): Promise<{ status: number; body: Grant & { message?: string } }> {
  const { data, error } = await guest.functions.invoke("external-upload", { body: { token, contentType } });
  if (!error) return { status: 200, body: data as Grant };
  const answer = (error as { context: Response }).context;
  return { status: answer.status, body: await answer.json() };
}
async function granted(token: string, contentType: string): Promise<Grant> {
  const answer = await grant(token, contentType);
  if (answer.status !== 200) throw new Error(`no grant: ${answer.status} ${answer.body.message}`);
  return answer.body;
}
/** A raw PUT to the signed URL; a stream body goes chunked, without a declared length. */
async function put(url: string, body: Buffer | ReadableStream<Uint8Array>, type: string) {
  const answer = await fetch(url, { method: "PUT", body, headers: { "content-type": type }, duplex: "half" } as RequestInit);
  return { status: answer.status, message: ((await answer.json()) as { message?: string }).message ?? "" };
}
function chunked(bytes: Buffer, chunk = 8 * 1024): ReadableStream<Uint8Array> {
  let at = 0;
  return new ReadableStream({
    pull(controller) {
      if (at >= bytes.length) return controller.close();
      controller.enqueue(bytes.subarray(at, at + chunk));
      at += chunk;
    },
  });
}
const objectCount = (path: string) => server.sql(`select count(*) from storage.objects where name = '${path}'`);
async function attach(kind: "issue" | "submittal", token: string, path: string): Promise<string> {
  const { error } = await guest.rpc(kind === "issue" ? "external_attach_issue_photo" : "external_attach_submittal", {
    p_token: token, p_path: path, p_caption: "a",
  });
  return error ? error.message : "(accepted)";
}

describe("guest attachments", () => {
  it("an issue photo and a submittal PDF reach the members with no uploader", async () => {
    const issue = await link("issue");
    const photo = await attachIssuePhotoAsGuest(guest, issue.token, new File([PNG], "완료사진.png", { type: "image/png" }));
    expect(photo.path).toMatch(new RegExp(`^${projectId}/issue_${issue.id}__[0-9a-f-]{36}\\.png$`));
    const { data: photos } = await editor.client.from("issue_photos").select("storage_path, caption, added_by").eq("issue_id", issue.id);
    expect(photos).toEqual([{ storage_path: photo.path, caption: "완료사진.png", added_by: null }]);

    const submittal = await link("submittal");
    const file = await attachSubmittalFileAsGuest(guest, submittal.token, new File([PDF], "제작도.pdf", { type: "application/pdf" }));
    expect(file.path).toMatch(new RegExp(`^${projectId}/submittal_${submittal.id}__[0-9a-f-]{36}\\.pdf$`));
    const { data: files } = await editor.client.from("submittal_attachments").select("storage_path, caption, uploaded_by, ext_email").eq("item_id", submittal.id);
    expect(files).toEqual([{ storage_path: file.path, caption: "제작도.pdf", uploaded_by: null, ext_email: "partner@example.com" }]);
    const download = await editor.client.storage.from("drawings").download(file.path);
    expect(Buffer.from(await download.data!.arrayBuffer()).equals(PDF)).toBe(true);

    // The guest still answers once afterwards; the attachments stay.
    await externalRespondSubmittal(guest, submittal.token, "검토 의견");
    expect((await grant(submittal.token, "application/pdf")).status).toBe(409);
  });

  it("grants only to unanswered respond links of issues and submittals, in their types", async () => {
    const view = await link("issue", "view");
    const rfi = await link("rfi");
    const answered = await link("submittal");
    await externalRespondSubmittal(guest, answered.token, "끝");
    const revoked = await link("issue");
    const [row] = await listExternalTokens(editor.client, "issue", revoked.id);
    await revokeExternalToken(editor.client, row!.id);
    const expired = await link("submittal");
    await server.sql(`update public.external_tokens set expires_at = now() where target_id = '${expired.id}'`);
    const issue = await link("issue");
    const submittal = await link("submittal");

    const cases: [string, string, string, number][] = [
      ["view link", view.token, "image/png", 403],
      ["RFI link", rfi.token, "application/pdf", 403],
      ["answered link", answered.token, "application/pdf", 409],
      ["revoked link", revoked.token, "image/png", 404],
      ["expired link", expired.token, "application/pdf", 404],
      ["unknown token", "not-a-token", "image/png", 404],
      ["PDF for an issue", issue.token, "application/pdf", 415],
      ["GIF for a submittal", submittal.token, "image/gif", 415],
      ["HTML for a submittal", submittal.token, "text/html", 415],
    ];
    for (const [name, token, type, status] of cases) expect((await grant(token, type)).status, name).toBe(status);
    // A refused type leaves no grant behind.
    expect(
      await server.sql(`select count(*) from public.external_upload_grants g join public.external_tokens t on t.id = g.token_id
                         where t.target_id in ('${issue.id}', '${submittal.id}')`),
    ).toBe("0");
  });

  it("the signed upload refuses more bytes than granted, another type and mislabelled bytes", async () => {
    const { token } = await link("submittal");
    const tooLong = Buffer.concat([PDF, Buffer.alloc(SUBMITTAL_MAX)]);
    const cases: [string, string, Buffer | ReadableStream<Uint8Array>, string, number, RegExp][] = [
      ["longer than the grant, declared", "application/pdf", tooLong, "application/pdf", 413, /at most 65536 bytes/],
      ["longer than the grant, streamed without a length", "application/pdf", chunked(tooLong), "application/pdf", 413, /at most 65536 bytes/],
      ["another declared type", "image/png", PNG, "application/pdf", 415, /must be of type image\/png/],
      ["PDF bytes labelled PNG", "image/png", PDF, "image/png", 415, /not of type image\/png/],
      ["PNG bytes labelled JPEG", "image/jpeg", PNG, "image/jpeg", 415, /not of type image\/jpeg/],
    ];
    for (const [name, grantType, body, putType, status, message] of cases) {
      const { signedUrl, path } = await granted(token, grantType);
      const answer = await put(signedUrl, body, putType);
      expect(answer.status, name).toBe(status);
      expect(answer.message, name).toMatch(message);
      expect(await objectCount(path), name).toBe("0");
    }
    // Exactly the granted size, streamed, is stored; the URL then cannot replace it.
    const exact = Buffer.concat([PDF, Buffer.alloc(SUBMITTAL_MAX - PDF.length)]);
    const { signedUrl, path } = await granted(token, "application/pdf");
    expect((await put(signedUrl, chunked(exact), "application/pdf")).status).toBe(200);
    expect(await server.sql(`select metadata->>'size', owner is null from storage.objects where name = '${path}'`)).toBe(`${SUBMITTAL_MAX}\tt`);
    expect((await put(signedUrl, PDF, "application/pdf")).status).toBe(409);
  });

  it("registers only a granted, arrived name of that link, once", async () => {
    const issue = await link("issue");
    const other = await link("issue");
    const waiting = await granted(issue.token, "image/png");
    const foreign = await granted(other.token, "image/png");
    expect((await put(foreign.signedUrl, PNG, "image/png")).status).toBe(200);
    const ungranted = `${projectId}/issue_${issue.id}__${crypto.randomUUID()}.png`;
    expect(await attach("issue", issue.token, ungranted)).toMatch(/받은 업로드가 아닙니다/);
    expect(await attach("issue", issue.token, foreign.path)).toMatch(/받은 업로드가 아닙니다/);
    expect(await attach("submittal", issue.token, waiting.path)).toMatch(/첨부할 수 없습니다/);
    expect(await attach("issue", issue.token, waiting.path)).toMatch(/아직 올라오지 않았습니다/);
    expect((await put(waiting.signedUrl, PNG, "image/png")).status).toBe(200);
    expect(await attach("issue", issue.token, waiting.path)).toBe("(accepted)");
    expect(await attach("issue", issue.token, waiting.path)).toMatch(/이미 등록된/);
    const { data } = await editor.client.from("issue_photos").select("storage_path").eq("issue_id", issue.id);
    expect(data).toEqual([{ storage_path: waiting.path }]);
  });

  it("caps grants per link and sweeps names never registered after a day", async () => {
    const { token } = await link("issue");
    const first = await granted(token, "image/png");
    expect((await put(first.signedUrl, PNG, "image/png")).status).toBe(200);
    for (let i = 1; i < 10; i += 1) await granted(token, "image/webp");
    const eleventh = await grant(token, "image/png");
    expect(eleventh.status).toBe(409);
    expect(eleventh.body.message).toMatch(/10개까지/);

    await server.sql(`update public.external_upload_grants set created_at = now() - interval '25 hours' where storage_path = '${first.path}'`);
    await granted((await link("submittal")).token, "application/pdf");
    expect(await objectCount(first.path)).toBe("0");
    expect(await attach("issue", token, first.path)).toMatch(/아직 올라오지 않았습니다/);
  });

  it("counts grants within the guest calls of an address, with the procedures", async () => {
    const limited = await startServer({ env: { NORVANE_GUEST_CALLS_PER_MINUTE: "3", NORVANE_GUEST_FAILURES_PER_10_MINUTES: "100" } });
    try {
      const client = limited.client();
      for (let i = 0; i < 2; i += 1) await client.rpc("redeem_external_token", { p_token: "guess" });
      const third = await client.functions.invoke("external-upload", { body: { token: "guess", contentType: "image/png" } });
      expect((third.error as { context: Response }).context.status).toBe(404);
      const fourth = await client.functions.invoke("external-upload", { body: { token: "guess", contentType: "image/png" } });
      const answer = (fourth.error as { context: Response }).context;
      expect(answer.status).toBe(429);
      expect(Number(answer.headers.get("retry-after"))).toBeGreaterThan(0);
    } finally {
      await limited.stop();
    }
  });

  it("anon reaches no grant table, and the grant procedures are the server's", async () => {
    const { error } = await guest.from("external_upload_grants").select("id").limit(1);
    expect(error?.message).toMatch(/permission denied/);
    for (const client of [guest, editor.client]) {
      const refused = await client.rpc("grant_external_upload", { p_token: "x", p_extension: "png" });
      expect(refused.error?.message).toMatch(/permission denied/);
    }
  });
});
