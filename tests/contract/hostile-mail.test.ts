// The invitation mail as a relay for attacker text: project names are one short line, and
// neither one recipient nor one inviter gets our sender to mail without end.
import type { FunctionsHttpError } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";
import { createProject, signedUp, type MarkupPerson } from "./markups-fixture";

let server: TestServer;
let owner: MarkupPerson;
let projectId: string;

beforeAll(async () => {
  server = await startServer({ env: { NORVANE_MAILS_PER_RECIPIENT: "2", NORVANE_INVITE_MAILS_PER_INVITER: "4" } });
  owner = await signedUp(server, "owner");
  projectId = await createProject(owner, [], server);
}, 60_000);
afterAll(async () => server?.stop());

describe("project names", () => {
  it.each([
    ["longer than 100 characters", "가".repeat(101)],
    ["on two lines", "계정이 잠겼습니다\nReset it now: http://example.com/reset"],
    ["with a bidirectional override", "invoice\u202Efdp.exe"],
  ])("are refused %s, at creation and on rename", async (_what, name) => {
    const created = await owner.client.from("projects").insert({ name }).select("id");
    const renamed = await owner.client.from("projects").update({ name }).eq("id", projectId).select("id");
    expect([created.error?.code, renamed.error?.code]).toEqual(["22023", "22023"]);
  });

  it("of 100 characters on one line are kept", async () => {
    const { error } = await owner.client.from("projects").update({ name: "가".repeat(100) }).eq("id", projectId);
    expect(error).toBeNull();
  });
});

async function invite(email: string) {
  const { data, error } = await owner.client.from("invitations").insert({ project_id: projectId, email, role: "viewer" }).select("id").single();
  if (error) throw new Error(error.message);
  const sent = await owner.client.functions.invoke("send-invite-email", { body: { invitationId: (data as { id: string }).id } });
  const answer = sent.error ? (sent.error as FunctionsHttpError).context as Response : null;
  return { status: answer?.status ?? 200, retryAfter: answer?.headers.get("retry-after") ?? null };
}

describe("invitation mails", () => {
  it("past a recipient's limit answer 429 with Retry-After, and past the inviter's limit too", async () => {
    const again = `again-${crypto.randomUUID().slice(0, 8)}@example.com`;
    const answers = [await invite(again), await invite(again), await invite(again)];
    expect(answers.map((a) => a.status)).toEqual([200, 200, 429]);
    expect(Number(answers[2]!.retryAfter)).toBeGreaterThan(0);

    // Two mails so far; the inviter may send four in the window, to whomever.
    const others = [];
    for (let i = 0; i < 3; i++) others.push(await invite(`other-${i}-${crypto.randomUUID().slice(0, 8)}@example.com`));
    expect(others.map((a) => a.status)).toEqual([200, 200, 429]);
    expect(Number(others[2]!.retryAfter)).toBeGreaterThan(0);
  });
});
