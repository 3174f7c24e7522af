import { describe, expect, it } from "vitest";
import type { MyOrg, OrgMember, ProjectWithOrg } from "../../core/identity/orgs-service";
import { commaSeparated, defaultExpiryDate, evidenceLine, expiryInstant, hiddenCount, usableCredentials } from "./activity-rules";
import { createActivityService, SUBSCRIPTION_ANSWER_INVALID } from "./activity-service";
import { buildMcpEnvLine, buildMcpJson, buildMcpYaml, MCP_PACKAGE } from "./mcp-config";
import { invitationEmail, managedOrgs, memberAction, memberName, ownProjects, projectLabel } from "./org-panel-rules";
import { API_TOKEN_SCOPES, isRiskyScope, presetScopes, SCOPE_TABLE, tokenState } from "./scopes";

describe("token scopes", () => {
  it("offers 57 scopes, 17 of them risky, and presets of 22, 40, 57 and none", () => {
    expect(API_TOKEN_SCOPES).toHaveLength(57);
    expect(API_TOKEN_SCOPES.filter(isRiskyScope)).toHaveLength(17);
    expect(presetScopes("read")).toHaveLength(22);
    expect(presetScopes("read").every((s) => s.endsWith(":read"))).toBe(true);
    expect(presetScopes("work")).toHaveLength(40);
    expect(presetScopes("work").some(isRiskyScope)).toBe(false);
    expect(presetScopes("all")).toEqual([...API_TOKEN_SCOPES]);
    expect(presetScopes("none")).toEqual([]);
  });

  it("lays scopes out by area, with creating a project in its own row under write", () => {
    expect(SCOPE_TABLE.map((r) => r.area)).toEqual([
      "project", "project_new", "sheet", "markup", "share", "member", "memory", "changes", "impacts", "actions",
      "decisions", "rfi", "notify", "chat", "notification", "external", "inspection", "issue", "submittal",
      "change_order", "rfq", "meeting", "daily_log", "report", "document",
    ]);
    const row = (area: string) => SCOPE_TABLE.find((r) => r.area === area)!.cells;
    expect(row("project")).toEqual({ read: "project:read", write: "project:write", draft: null, approve: null, delete: null });
    expect(row("project_new")).toEqual({ read: null, write: "project:create", draft: null, approve: null, delete: null });
    expect(row("rfi")).toEqual({ read: "rfi:read", write: "rfi:write", draft: "rfi:draft", approve: null, delete: "rfi:delete" });
    expect(SCOPE_TABLE.flatMap((r) => Object.values(r.cells).filter(Boolean))).toHaveLength(57);
  });

  it.each([
    ["revoked wins over a future expiry", { revoked_at: "2026-01-01T00:00:00Z", expires_at: "2099-01-01T00:00:00Z" }, "revoked"],
    ["a past expiry without revocation", { revoked_at: null, expires_at: "2026-12-01T00:00:00Z" }, "expired"],
    ["a future expiry", { revoked_at: null, expires_at: "2027-01-01T00:00:00Z" }, "active"],
  ] as const)("token state: %s", (_, token, state) => {
    expect(tokenState(token, new Date("2026-12-17T12:00:00Z"))).toBe(state);
  });
});

describe("MCP client configurations", () => {
  const origins = { webOrigin: "https://app.norvane.kr/", backendUrl: "https://api.norvane.kr", publishableKey: "pk_1" };
  it("point at the web origin setting without its trailing slash and keep the token out of the YAML", () => {
    expect(buildMcpYaml(origins)).toBe(
      [
        "mcp_servers:",
        "  norvane:",
        '    url: "https://app.norvane.kr/api/mcp"',
        "    headers:",
        '      Authorization: "Bearer ${NORVANE_TOKEN}"',
        "    timeout: 120",
        "    connect_timeout: 30",
      ].join("\n"),
    );
    expect(buildMcpEnvLine("nvt_x")).toBe("NORVANE_TOKEN=nvt_x");
  });
  it("start a pinned package with the backend, key and token in its environment", () => {
    const json = buildMcpJson("nvt_x", origins);
    expect(json).toContain('\n  "mcpServers"');
    expect(JSON.parse(json)).toEqual({
      mcpServers: {
        norvane: {
          command: "npx",
          args: ["-y", MCP_PACKAGE, "mcp"],
          env: { SUPABASE_URL: "https://api.norvane.kr", SUPABASE_ANON_KEY: "pk_1", NORVANE_TOKEN: "nvt_x" },
        },
      },
    });
    expect(MCP_PACKAGE).toMatch(/@\d+\.\d+\.\d+$/);
  });
});

describe("organisation panel rules", () => {
  const member = (user_id: string, role: OrgMember["role"]): OrgMember => ({ org_id: "o", user_id, role, created_at: "" });
  it.each([
    ["an admin on the owner's row", member("boss", "owner"), "admin", "me", null],
    ["the owner on their own row", member("me", "owner"), "owner", "me", null],
    ["an admin on a member", member("m", "member"), "admin", "me", "remove"],
    ["a member on another member", member("m", "member"), "member", "me", null],
    ["a guest on their own row", member("me", "guest"), "guest", "me", "leave"],
  ] as const)("member button: %s", (_, row, myRole, myId, action) => {
    expect(memberAction(row, myRole, myId)).toBe(action);
  });

  it("names a member by name, else e-mail, else the id's start", () => {
    const people = new Map([["a", { name: "김", email: "kim@x.kr" }], ["b", { name: "", email: "lee@x.kr" }]]);
    expect(["a", "b", "c1234567890"].map((id) => memberName(member(id, "member"), people))).toEqual(["김", "lee@x.kr", "c1234567…"]);
  });

  it("sends invitation e-mails trimmed and lower-cased and refuses text without an at sign", () => {
    expect(invitationEmail("  Kim.Site@Example.KR ")).toBe("kim.site@example.kr");
    expect(invitationEmail("kim.example.kr")).toBeNull();
  });

  it("offers moving only my own projects into organisations I own or administer", () => {
    const orgs: MyOrg[] = [
      { org_id: "o1", role: "owner", name: "A건설", business_no: null, created_at: "" },
      { org_id: "o2", role: "member", name: "B건설", business_no: null, created_at: "" },
    ];
    const projects: ProjectWithOrg[] = [
      { id: "p1", name: "현장1", org_id: "o1", owner_id: "me" },
      { id: "p2", name: "현장2", org_id: null, owner_id: "me" },
      { id: "p3", name: "남의 현장", org_id: null, owner_id: "you" },
    ];
    expect(managedOrgs(orgs).map((o) => o.org_id)).toEqual(["o1"]);
    expect(managedOrgs([orgs[1]!])).toEqual([]);
    expect(ownProjects(projects, "me").map((p) => projectLabel(p, orgs))).toEqual(["현장1 (A건설)", "현장2"]);
  });
});

describe("agents page rules", () => {
  it("cleans comma-separated ranges and sends the expiry date's last second in UTC", () => {
    expect(commaSeparated(" 10.0.0.0/8, ,10.0.0.0/8,192.168.0.0/16 ")).toEqual(["10.0.0.0/8", "192.168.0.0/16"]);
    expect(expiryInstant("2027-01-16")).toBe("2027-01-16T23:59:59.000Z");
    expect(defaultExpiryDate(new Date("2026-12-17T23:30:00Z"))).toBe("2027-01-16");
  });

  it("offers only live tokens of an active organisation agent as credentials", () => {
    const agent = (id: string, kind: "organization" | "personal", status: "active" | "disabled") =>
      ({ id, name: id, kind, status, rate_limit_per_minute: 60, expires_at: null, created_at: "" });
    const token = (id: string, agent_id: string, fields: Partial<{ revoked_at: string; expires_at: string }> = {}) =>
      ({ id, name: id, scopes: [], expires_at: "2099-01-01T00:00:00Z", revoked_at: null, last_used_at: null, agent_id, created_at: "", ...fields });
    const agents = [agent("org", "organization", "active"), agent("off", "organization", "disabled"), agent("me", "personal", "active")];
    const tokens = [
      token("live", "org"), token("revoked", "org", { revoked_at: "2026-01-01T00:00:00Z" }),
      token("old", "org", { expires_at: "2026-01-01T00:00:00Z" }), token("off", "off"), token("personal", "me"),
    ];
    const now = new Date("2026-12-17T00:00:00Z");
    expect(["org", "off", "me"].map((id) => usableCredentials(tokens, agents, id, now).map((t) => t.id))).toEqual([["live"], [], []]);
  });

  it("sums the finite hidden counts and picks the evidence line", () => {
    expect(hiddenCount({ omissions: { permission_hidden: { events: 2, changes: 1, note: "x", bad: Number.NaN } } })).toBe(3);
    const text = {
      evidenceCount: (n: number) => `${n} items`, evidenceEmptyRecorded: "empty", evidenceUnknown: "unknown",
      evidenceReason: { not_yet_tracked: "not tracked" }, evidenceReasonUnknown: "why unknown",
    };
    expect(evidenceLine({ subject: { evidence_links: { status: "confirmed", items: 3 } } }, text)).toEqual({ line: "3 items" });
    expect(evidenceLine({ subject: { evidence_links: { status: "confirmed", items: 0 }, reason: "not_yet_tracked" } }, text)).toEqual({ line: "unknown", hint: "not tracked" });
    expect(evidenceLine({ subject: { evidence_links: { status: "other" } } }, text).hint).toBe("why unknown");
  });
});

describe("activity service", () => {
  it("refuses a subscription answer without its secret", async () => {
    const client = { functions: { invoke: async () => ({ data: { subscription_id: "s1" }, error: null }) } };
    const service = createActivityService(client as never);
    const body = { project_id: "p", agent_id: "a", credential_id: "c", url: "https://x.kr/h", verb_filters: ["change.verified"], expires_at: "" };
    await expect(service.createSubscription(body)).rejects.toThrow(SUBSCRIPTION_ANSWER_INVALID);
    await expect(createActivityService(null).listSubscriptions()).rejects.toThrow("Supabase 미설정");
  });
});
