// The server's one transition checker against the case file the web status lists are
// tested with: both sides hold one machine per family.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { TRANSITION_CASES } from "../../web/workflows/status/transitions.cases";
import { startServer, type TestServer } from "./harness";
import { signedUp, type Person } from "./projects-fixture";

let server: TestServer;
let member: Person;

beforeAll(async () => {
  server = await startServer();
  member = await signedUp(server, "checker");
}, 60_000);
afterAll(async () => server?.stop());

const check = (family: string, current: string, to: string, expected: string | null, allowed: boolean, via?: string) =>
  member.client.rpc("check_workflow_transition", {
    p_family: family,
    p_current: current,
    p_to: to,
    p_expected: expected,
    p_allowed: allowed,
    p_via: via ?? null,
  });

describe("check_workflow_transition", () => {
  it("takes exactly the case file's legal steps, each only through its procedure", async () => {
    const { data: seeded, error } = await member.client.from("workflow_transitions").select("family");
    expect(error).toBeNull();
    expect(seeded).toHaveLength(TRANSITION_CASES.filter((c) => c.legal).length);
    for (const step of TRANSITION_CASES) {
      const answer = await check(step.family, step.from, step.to, step.from, true, step.via);
      const label = `${step.family} ${step.from} → ${step.to}`;
      if (step.legal) expect(answer.error, label).toBeNull();
      else expect(answer.error?.message, label).toBe(`허용되지 않은 상태 전이입니다 (${step.from} → ${step.to})`);
      if (step.via) {
        const plain = await check(step.family, step.from, step.to, step.from, true);
        expect(plain.error?.message, `${label} without ${step.via}`).toBe(
          `허용되지 않은 상태 전이입니다 (${step.from} → ${step.to})`,
        );
      }
    }
  });

  it("answers the activity kind of the step", async () => {
    expect((await check("issue", "ready", "open", "ready", true)).data).toBe("recheckFail");
    expect((await check("issue", "closed", "open", null, true)).data).toBe("reopened");
    expect((await check("issue", "open", "inProgress", null, true)).data).toBe("status");
  });

  it("refuses a lost race before anything else, then a denied step", async () => {
    const stale = await check("issue", "inProgress", "closed", "open", false);
    expect(stale.error?.message).toMatch(/^conflict/);
    expect(stale.status).toBe(409);
    const denied = await check("issue", "open", "inProgress", "open", false);
    expect(denied.error?.message).toContain("이 상태 전이 권한이 없습니다");
    expect(denied.error?.code).toBe("42501");
  });

  it("keeps record numbering to the server's own procedures", async () => {
    const { error } = await member.client.rpc("next_record_number", {
      p_project: crypto.randomUUID(),
      p_kind: "issue",
    });
    expect(error).not.toBeNull();
    const { error: anonError } = await server.client().rpc("check_workflow_transition", {
      p_family: "issue",
      p_current: "open",
      p_to: "inProgress",
      p_expected: null,
      p_allowed: true,
      p_via: null,
    });
    expect(anonError).not.toBeNull();
  });
});
