// Organisations, invitations and project roles through the web client's organisations
// service against the real server: what row-level security and the procedures allow.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import {
  createOrgsService,
  REMOVE_MEMBER_REFUSED,
  REVOKE_INVITATION_REFUSED,
  type OrgsService,
} from "../../web/core/identity/orgs-service";
import { hasProjectPermission, PROJECT_PERMISSIONS, PROJECT_ROLES } from "../../web/core/identity/project-roles";
import { startServer, type TestServer } from "./harness";

interface Person {
  id: string;
  email: string;
  client: SupabaseClient;
  orgs: OrgsService;
}

let server: TestServer;
let alice: Person; // organisation owner
let dave: Person; // admin, by invitation
let bob: Person; // member, by invitation
let carol: Person; // stranger
let orgId: string;

async function person(name: string): Promise<Person> {
  const client = server.client();
  const email = `${name}-${Date.now()}@example.com`;
  const { data, error } = await client.auth.signUp({ email, password: "pass-word-1", options: { data: { name } } });
  if (error || !data.user) throw new Error(`sign-up of ${name} failed: ${error?.message}`);
  return { id: data.user.id, email, client, orgs: createOrgsService(client) };
}

async function invite(by: Person, who: Person, role: "admin" | "member" | "guest"): Promise<string> {
  const invitation = await by.orgs.createOrgInvitation(orgId, who.email, role);
  return invitation.token!;
}

beforeAll(async () => {
  server = await startServer();
  [alice, dave, bob, carol] = (await Promise.all(["alice", "dave", "bob", "carol"].map(person))) as [Person, Person, Person, Person];
  orgId = await alice.orgs.createOrg("  Hanbit Construction ", "123-45-67890");
  await dave.orgs.acceptOrgInvitation(await invite(alice, dave, "admin"));
});
afterAll(async () => {
  await server?.stop();
});

describe("organisations", () => {
  it("makes the creator the owner and lists the organisation as theirs", async () => {
    expect(await alice.orgs.listMyOrgs()).toEqual([
      expect.objectContaining({ org_id: orgId, role: "owner", name: "Hanbit Construction", business_no: "123-45-67890" }),
    ]);
    expect(await dave.orgs.listMyOrgs()).toEqual([expect.objectContaining({ org_id: orgId, role: "admin" })]);
  });

  it("stores an invitation trimmed and lower-cased, by its sender, with a code shown only once", async () => {
    const raw = await alice.client
      .from("org_invitations")
      .insert({ org_id: orgId, email: `  ${bob.email.toUpperCase()} `, role: "member", invited_by: carol.id, status: "accepted" })
      .select("id, email, invited_by, status, token")
      .single();
    expect(raw.error).toBeNull();
    expect(raw.data).toMatchObject({ email: bob.email, invited_by: alice.id, status: "pending" });
    expect(raw.data?.token).toMatch(/^[A-Za-z0-9_-]{43}$/);

    const listed = await alice.orgs.listOrgInvitations(orgId);
    expect(listed.find((row) => row.id === raw.data?.id)).toMatchObject({ email: bob.email, token: null });

    await bob.orgs.acceptOrgInvitation(`  ${raw.data!.token} `);
    expect(await bob.orgs.listMyOrgs()).toEqual([expect.objectContaining({ org_id: orgId, role: "member" })]);
  });

  it("lets members see each other's names, and strangers nothing", async () => {
    const identities = await bob.orgs.orgMemberIdentities();
    expect(identities.get(alice.id)).toEqual({ name: "alice", email: alice.email });
    expect(await bob.orgs.listOrgMembers(orgId)).toHaveLength(3);
    expect((await carol.orgs.orgMemberIdentities()).has(alice.id)).toBe(false);
  });
});

describe("refused by the server", () => {
  const refusals: [string, () => PromiseLike<unknown>, string | RegExp][] = [
    ["a member inviting at all", () => invite(bob, carol, "guest"), /row-level security|permission/i],
    ["a member inviting as owner", () => bob.client.from("org_invitations").insert({ org_id: orgId, email: "x@example.com", role: "owner" }).throwOnError(), /./],
    ["an owner inviting as owner", () => alice.client.from("org_invitations").insert({ org_id: orgId, email: "x@example.com", role: "owner" }).throwOnError(), /./],
    ["an admin inviting an admin", () => invite(dave, carol, "admin"), /row-level security|permission/i],
    ["an admin removing the owner", () => dave.orgs.removeOrgMember(orgId, alice.id), REMOVE_MEMBER_REFUSED],
    ["the owner leaving", () => alice.orgs.removeOrgMember(orgId, alice.id), REMOVE_MEMBER_REFUSED],
    ["a member removing another member", () => bob.orgs.removeOrgMember(orgId, dave.id), REMOVE_MEMBER_REFUSED],
    ["changing the owner's role directly", () => dave.client.from("org_members").update({ role: "member" }).eq("user_id", alice.id).throwOnError(), /permission/i],
    ["a stranger accepting someone else's invitation", async () => carol.orgs.acceptOrgInvitation(await invite(alice, bob, "guest")), /다른 이메일/],
    ["an unknown invitation code", () => carol.orgs.acceptOrgInvitation("not-a-code"), /유효하지 않거나/],
    ["a stranger moving a project into the organisation", async () => {
      const { data } = await carol.client.from("projects").insert({ name: "Carol's" }).select("id").single();
      return carol.orgs.moveProjectToOrg(data!.id, orgId);
    }, /관리자인 조직/],
    ["a guest moving a project into the organisation", async () => {
      const guest = await person("ivan");
      await guest.orgs.acceptOrgInvitation(await invite(alice, guest, "guest"));
      const { data } = await guest.client.from("projects").insert({ name: "Ivan's" }).select("id").single();
      return guest.orgs.moveProjectToOrg(data!.id, orgId);
    }, /관리자인 조직/],
    ["an outsider issuing a fresh invitation code", async () =>
      carol.orgs.issueOrgInvitationCode((await alice.orgs.createOrgInvitation(orgId, "fresh@example.com")).id), /찾을 수 없습니다/],
  ];
  it.each(refusals)("%s", async (_case, attempt, message) => {
    await expect(Promise.resolve().then(attempt)).rejects.toThrow(message);
  });

  it("a stranger reads no organisation, member or invitation", async () => {
    for (const table of ["orgs", "org_members", "org_invitations"]) {
      const { data, error } = await carol.client.from(table).select("*");
      expect(error).toBeNull();
      expect(data).toEqual([]);
    }
    expect(await carol.orgs.listMyOrgs()).toEqual([]);
  });

  it("an invitation code works once", async () => {
    const outsider = await person("erin");
    const token = await invite(alice, outsider, "guest");
    const [first, second] = await Promise.allSettled([outsider.orgs.acceptOrgInvitation(token), outsider.orgs.acceptOrgInvitation(token)]);
    expect([first.status, second.status].sort()).toEqual(["fulfilled", "rejected"]);
    await expect(outsider.orgs.acceptOrgInvitation(token)).rejects.toThrow(/이미 사용된/);
  });

  it("an expired invitation is refused", async () => {
    const late = await person("hana");
    const invitation = await alice.orgs.createOrgInvitation(orgId, late.email, "guest");
    const operator = createClient(server.apiUrl, server.serviceKey, {
      auth: { persistSession: false, autoRefreshToken: false },
      realtime: { transport: WebSocket as never },
    });
    const aged = await operator.from("org_invitations").update({ expires_at: new Date(Date.now() - 1000).toISOString() }).eq("id", invitation.id).select("id");
    expect(aged.data).toHaveLength(1);
    await expect(late.orgs.acceptOrgInvitation(invitation.token!)).rejects.toThrow(/만료된/);
  });

  it("a fresh code for a pending invitation replaces the old one", async () => {
    const late = await person("jin");
    const invitation = await alice.orgs.createOrgInvitation(orgId, late.email, "member");
    const fresh = await dave.orgs.issueOrgInvitationCode(invitation.id);
    expect(fresh).not.toBe(invitation.token);
    await expect(late.orgs.acceptOrgInvitation(invitation.token!)).rejects.toThrow(/유효하지 않거나/);
    await late.orgs.acceptOrgInvitation(fresh);
    await expect(alice.orgs.issueOrgInvitationCode(invitation.id)).rejects.toThrow(/찾을 수 없습니다/);
  });

  it("revoking needs a manager and a pending invitation", async () => {
    const invitation = await alice.orgs.createOrgInvitation(orgId, "later@example.com");
    await expect(bob.orgs.revokeOrgInvitation(invitation.id)).rejects.toThrow(REVOKE_INVITATION_REFUSED);
    await dave.orgs.revokeOrgInvitation(invitation.id);
    await expect(alice.orgs.revokeOrgInvitation(invitation.id)).rejects.toThrow(REVOKE_INVITATION_REFUSED);
  });

  it("a member may leave; the owner leaves only after handing the organisation over", async () => {
    const [frank, gina] = await Promise.all([person("frank"), person("gina")]);
    const second = await frank.orgs.createOrg("Frank Works");
    const code = (await frank.orgs.createOrgInvitation(second, gina.email, "member")).token!;
    await gina.orgs.acceptOrgInvitation(code);
    await expect(frank.orgs.removeOrgMember(second, frank.id)).rejects.toThrow(REMOVE_MEMBER_REFUSED);
    expect((await gina.client.rpc("transfer_org_ownership", { p_org: second, p_user: gina.id })).error).not.toBeNull();
    expect((await frank.client.rpc("transfer_org_ownership", { p_org: second, p_user: gina.id })).error).toBeNull();
    await frank.orgs.removeOrgMember(second, frank.id);
    expect(await frank.orgs.listMyOrgs()).toEqual([]);
    expect(await gina.orgs.listMyOrgs()).toEqual([expect.objectContaining({ org_id: second, role: "owner" })]);
  });
});

describe("projects and roles", () => {
  let projectId: string;

  beforeAll(async () => {
    const { data, error } = await alice.client.from("projects").insert({ name: "Riverside", owner_id: carol.id }).select("id, owner_id").single();
    expect(error).toBeNull();
    expect(data?.owner_id).toBe(alice.id);
    projectId = data!.id;
    // Membership comes only through an accepted invitation.
    const direct = await alice.client.from("project_members").insert({ project_id: projectId, user_id: bob.id, role: "viewer" });
    expect(direct.error).not.toBeNull();
    const invited = await alice.client.from("invitations").insert({ project_id: projectId, email: bob.email, role: "viewer" }).select("token").single();
    const accepted = await bob.client.rpc("accept_invitation", { p_token: invited.data!.token });
    expect(accepted.error).toBeNull();
  });

  it("moves an owned project into an organisation of the owner and back", async () => {
    await alice.orgs.moveProjectToOrg(projectId, orgId);
    expect(await alice.orgs.listProjectsWithOrg()).toContainEqual({ id: projectId, name: "Riverside", org_id: orgId, owner_id: alice.id });
    await expect(bob.orgs.moveProjectToOrg(projectId, null)).rejects.toThrow(/소유자만/);
    await alice.orgs.moveProjectToOrg(projectId, null);
  });

  it("holds the same permission matrix as the web client", async () => {
    const permissions = [...Object.keys(PROJECT_PERMISSIONS), "unknownPermission"];
    const pairs = PROJECT_ROLES.flatMap((role) => permissions.map((permission) => [role, permission] as const));
    const answers = await Promise.all(
      pairs.map(async ([role, permission]) => (await bob.client.rpc("project_role_allows", { p_role: role, p_permission: permission })).data),
    );
    expect(answers).toEqual(pairs.map(([role, permission]) => hasProjectPermission(role, permission)));
  });

  it("decides permissions by project role", async () => {
    const check = async (who: Person, permission: string) =>
      (await who.client.rpc("has_project_permission", { p_project: projectId, p_permission: permission })).data;
    expect(await check(alice, "deleteProject")).toBe(true);
    expect(await check(bob, "view")).toBe(true);
    expect(await check(bob, "editMarkup")).toBe(false);
    expect(await check(carol, "view")).toBe(false);

    const rename = await bob.client.from("projects").update({ name: "Mine now" }).eq("id", projectId).select("id");
    expect(rename.data).toEqual([]);
    const removeOwner = await bob.client.from("project_members").delete().eq("user_id", alice.id).select("user_id");
    expect(removeOwner.data ?? []).toEqual([]);
    expect((await carol.client.from("projects").select("id").eq("id", projectId)).data).toEqual([]);
  });
});
