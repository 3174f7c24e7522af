// Guest links on the server: tokens stored hashed, scoped, expiring and revocable; one
// response even when two race; guests see the record's fields and nothing of the members.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  createExternalToken,
  listExternalTokens,
  revokeExternalToken,
  type ExternalScope,
  type ExternalTargetKind,
} from "../../web/workflows/guest/links";
import { externalRespondIssue, externalRespondRfi, externalRespondSubmittal, redeemExternalToken } from "../../web/workflows/guest/guest-service";
import { createRfi } from "../../web/workflows/rfis/service";
import { startServer, type TestServer } from "./harness";
import { createProject, createSheet, signedUp, type MarkupPerson } from "./markups-fixture";

let server: TestServer;
let owner: MarkupPerson;
let editor: MarkupPerson;
let reviewer: MarkupPerson;
let stranger: MarkupPerson;
let guest: SupabaseClient;
let projectId: string;
let sheetId: string;

beforeAll(async () => {
  // The per-address limits have their own test below; here every call comes from one address.
  server = await startServer({ env: { NORVANE_GUEST_CALLS_PER_MINUTE: "10000", NORVANE_GUEST_FAILURES_PER_10_MINUTES: "10000" } });
  [owner, editor, reviewer, stranger] = await Promise.all([
    signedUp(server, "owner"),
    signedUp(server, "editor"),
    signedUp(server, "reviewer"),
    signedUp(server, "stranger"),
  ]);
  projectId = await createProject(owner, [[editor, "editor"], [reviewer, "reviewer"]], server);
  sheetId = await createSheet(owner, projectId);
  guest = server.client();
}, 60_000);
afterAll(async () => server?.stop());

const newRfi = () => createRfi(editor.client, { projectId, subject: "창호 상세", question: "단열재 두께는?", sheetId, page: 0, x: 1, y: 2 });
async function target(kind: ExternalTargetKind): Promise<string> {
  if (kind === "rfi") return (await newRfi()).id;
  if (kind === "submittal") {
    const { data } = await editor.client.rpc("create_submittal", { p_project: projectId, p_title: "창호 제작도" });
    return (data as { id: string }).id;
  }
  const { data, error } = await editor.client.rpc("create_issue", {
    p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 2, p_title: "누수", p_desc: "창틀 하부", p_priority: "high", p_assignee: null, p_due: null,
  });
  if (error) throw new Error(error.message);
  return (data as { id: string }).id;
}
const link = async (kind: ExternalTargetKind, scope: ExternalScope = "respond", ttlHours?: number) => {
  const id = await target(kind);
  const { token } = await createExternalToken(editor.client, kind, { targetId: id, scope, email: " guest@partner.kr ", ttlHours });
  return { id, token };
};
async function refusal(run: () => Promise<unknown>): Promise<string> {
  try {
    await run();
  } catch (error) {
    return (error as Error).message;
  }
  return "(accepted)";
}
const INVALID = "유효하지 않거나 만료된 링크입니다";

describe("guest links", () => {
  it("a guest reads the record without member identities, answers once, and the link shows it", async () => {
    const { id, token } = await link("rfi");
    const view = await redeemExternalToken(guest, token);
    expect(view).toMatchObject({ token_scope: "respond", responded: false, rfi: { subject: "창호 상세", body: "단열재 두께는?", answer: null } });
    const text = JSON.stringify(view);
    for (const secret of [editor.id, editor.email, owner.id, projectId, id]) expect(text).not.toContain(secret);

    const answered = await externalRespondRfi(guest, token, "  50mm  ");
    expect(answered).toMatchObject({ responded: true, rfi: { status: "answered", answer: "50mm" } });
    const { data: rfi } = await editor.client.from("rfis").select("answered_by, answer").eq("id", id).single();
    expect(rfi).toEqual({ answered_by: null, answer: "50mm" });
    expect(await refusal(() => externalRespondRfi(guest, token, "again"))).toMatch(/이미 사용/);
    expect((await redeemExternalToken(guest, token)).responded).toBe(true);
    const [row] = await listExternalTokens(editor.client, "rfi", id);
    expect(row).toMatchObject({ email: "guest@partner.kr", scope: "respond" });
    expect(row!.used_at).not.toBeNull();
    expect(row!.responded_at).not.toBeNull();
  });

  it("of two simultaneous responses exactly one is accepted", async () => {
    const { token } = await link("submittal");
    const results = await Promise.allSettled([
      externalRespondSubmittal(guest, token, "의견 A", "approved"),
      externalRespondSubmittal(server.client(), token, "의견 B"),
    ]);
    expect(results.filter((r) => r.status === "fulfilled")).toHaveLength(1);
    expect(String((results.find((r) => r.status === "rejected") as PromiseRejectedResult).reason)).toMatch(/이미 사용/);
  });

  it("refuses what the token does not grant", async () => {
    const view = await link("rfi", "view");
    expect(await refusal(() => externalRespondRfi(guest, view.token, "x"))).toMatch(/회신할 수 없습니다/);
    const rfi = await link("rfi");
    expect(await refusal(() => externalRespondIssue(guest, rfi.token, "x"))).toMatch(/회신할 수 없습니다/);
    const revoked = await link("rfi");
    const [row] = await listExternalTokens(editor.client, "rfi", revoked.id);
    expect(await refusal(() => revokeExternalToken(reviewer.client, row!.id))).toMatch(/권한이 없습니다/);
    await revokeExternalToken(editor.client, row!.id);
    const expired = await link("rfi");
    await server.sql(`update public.external_tokens set expires_at = now() where target_id = '${expired.id}'`);
    const deleted = await link("issue");
    await server.sql(`delete from public.issues where id = '${deleted.id}'`);
    for (const token of [revoked.token, expired.token, deleted.token, "not-a-token"]) {
      expect(await refusal(() => redeemExternalToken(guest, token))).toBe(INVALID);
      expect(await refusal(() => externalRespondRfi(guest, token, "x"))).toBe(INVALID);
    }
    // A member answering through the guest link gets only what the link grants.
    const issue = await link("issue");
    await externalRespondIssue(reviewer.client, issue.token, "실링 재시공 완료");
    const { data: comments } = await editor.client.from("issue_comments").select("author, body").eq("issue_id", issue.id);
    expect(comments).toEqual([{ author: null, body: "실링 재시공 완료" }]);
    const { data: status } = await editor.client.from("issues").select("status").eq("id", issue.id).single();
    expect(status).toEqual({ status: "open" });
  });

  it("only managers issue links, lifetimes are clamped, nobody reads the hash, anon reaches no table", async () => {
    const id = await target("rfi");
    expect(await refusal(() => createExternalToken(reviewer.client, "rfi", { targetId: id, scope: "respond" }))).toMatch(/권한이 없습니다/);
    expect(await refusal(() => createExternalToken(stranger.client, "rfi", { targetId: id, scope: "respond" }))).toMatch(/not found/);
    const { token } = await createExternalToken(editor.client, "rfi", { targetId: id, scope: "respond", ttlHours: 100000 });
    expect(token).toMatch(/^[A-Za-z0-9_-]{43}$/);
    const [row] = await listExternalTokens(editor.client, "rfi", id);
    const days = (new Date(row!.expires_at).getTime() - Date.now()) / 86_400_000;
    expect(days).toBeGreaterThan(89.9);
    expect(days).toBeLessThanOrEqual(90);
    const hash = await owner.client.from("external_tokens").select("token_hash").eq("id", row!.id);
    expect(hash.error?.message).toMatch(/permission denied/);
    const stored = await server.sql(`select count(*) from public.external_tokens where token_hash = sha256(convert_to('${token}', 'UTF8'))`);
    expect(stored).toBe("1");
    for (const table of ["external_tokens", "rfis", "submittal_reviews", "issue_comments", "change_orders"]) {
      const { error } = await guest.from(table).select("id").limit(1);
      expect(error?.message, table).toMatch(/permission denied/);
    }
    for (const [name, args] of [
      ["create_external_token", { p_target_kind: "rfi", p_target_id: id, p_scope: "respond" }],
      ["answer_rfi", { p_id: id, p_answer: "x" }],
      ["create_rfi_v2", { p_project: projectId, p_subject: "x" }],
    ] as const) {
      const { error } = await guest.rpc(name, args);
      expect(error?.message, name).toMatch(/permission denied/);
    }
  });

  it("a submittal opinion is a review row without reviewer, with the link's e-mail", async () => {
    const { id, token } = await link("submittal");
    const view = await externalRespondSubmittal(guest, token, "간섭 검토 필요", "reviseResubmit");
    expect(view.submittal).toMatchObject({ title: "창호 제작도", revision: 0 });
    const { data } = await editor.client.from("submittal_reviews").select("reviewer, ext_email, response, comment").eq("item_id", id);
    expect(data).toEqual([{ reviewer: null, ext_email: "guest@partner.kr", response: "reviseResubmit", comment: "간섭 검토 필요" }]);
  });
});

describe("guest limits per address", () => {
  it("answers 429 with Retry-After past the failures of an address, while members are not limited", async () => {
    const limited = await startServer({ env: { NORVANE_GUEST_CALLS_PER_MINUTE: "6", NORVANE_GUEST_FAILURES_PER_10_MINUTES: "3" } });
    try {
      const statuses: number[] = [];
      for (let i = 0; i < 5; i++) {
        const answer = await fetch(`${limited.apiUrl}/rest/v1/rpc/redeem_external_token`, {
          method: "POST",
          headers: { apikey: limited.publishableKey, "Content-Type": "application/json" },
          body: JSON.stringify({ p_token: `guess-${i}` }),
        });
        statuses.push(answer.status);
        if (answer.status === 429) expect(Number(answer.headers.get("retry-after"))).toBeGreaterThan(0);
      }
      expect(statuses).toEqual([404, 404, 404, 429, 429]);
      const member = await signedUp(limited, "member");
      const { error } = await member.client.from("projects").select("id");
      expect(error).toBeNull();
    } finally {
      await limited.stop();
    }
  });
});
