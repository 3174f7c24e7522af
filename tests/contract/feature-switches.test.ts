// Module switches against the real server: organisation projects follow the organisation's
// switch, personal projects their owner's, strangers learn nothing, and only the service
// role writes the switch tables.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { projectHasFeature } from "../../web/core/features";
import { startServer, type TestServer } from "./harness";
import { signedUp, type Person } from "./projects-fixture";

let server: TestServer;
let service: SupabaseClient;
let owner: Person;
let member: Person;
let stranger: Person;
let personal: string;
let orgProject: string;
let orgId: string;

/** The first value a statement answers (an insert's returning clause, a count). */
async function one(query: string): Promise<string> {
  return (await server.sql(query)).split("\n")[0]!.trim();
}

beforeAll(async () => {
  server = await startServer();
  service = createClient(server.apiUrl, server.serviceKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as never },
  });
  owner = await signedUp(server, "owner");
  member = await signedUp(server, "member");
  stranger = await signedUp(server, "stranger");
  orgId = await one(`insert into public.orgs (name, created_by) values ('노르 건설', '${owner.id}') returning id`);
  await server.sql(`insert into public.org_members (org_id, user_id, role) values ('${orgId}', '${owner.id}', 'owner')`);
  personal = await one(`insert into public.projects (name, owner_id) values ('개인', '${owner.id}') returning id`);
  orgProject = await one(`insert into public.projects (name, owner_id, org_id) values ('회사', '${owner.id}', '${orgId}') returning id`);
  for (const project of [personal, orgProject]) {
    await server.sql(`insert into public.project_members (project_id, user_id, role, status) values ('${project}', '${member.id}', 'viewer', 'active')`);
  }
});
afterAll(async () => {
  await server?.stop();
});

async function answers(): Promise<Record<string, boolean[]>> {
  const ask = (person: Person) =>
    Promise.all([personal, orgProject].map((project) => projectHasFeature(project, "field_survey", person.client)));
  return { owner: await ask(owner), member: await ask(member), stranger: await ask(stranger) };
}

describe("project_has_feature", () => {
  it("follows the owner's switch for personal projects and the organisation's for its projects", async () => {
    expect(await answers()).toEqual({ owner: [false, false], member: [false, false], stranger: [false, false] });

    const user = await service.from("user_features").insert({ user_id: owner.id, feature: "field_survey" });
    expect(user.error).toBeNull();
    expect(await answers()).toEqual({ owner: [true, false], member: [true, false], stranger: [false, false] });

    const org = await service.from("org_features").insert({ org_id: orgId, feature: "field_survey" });
    expect(org.error).toBeNull();
    await service.from("user_features").delete().eq("user_id", owner.id);
    expect(await answers()).toEqual({ owner: [false, true], member: [false, true], stranger: [false, false] });
  });

  it("answers false for another feature name, an unknown project and anon", async () => {
    const other = await owner.client.rpc("project_has_feature", { p_project: orgProject, p_feature: "other" });
    expect(other).toMatchObject({ data: false, error: null });
    expect(await projectHasFeature(crypto.randomUUID(), "field_survey", owner.client)).toBe(false);
    const anon = await server.client().rpc("project_has_feature", { p_project: orgProject, p_feature: "field_survey" });
    expect(anon.error).not.toBeNull();
  });

  it("keeps the switch tables closed to signed-in users", async () => {
    for (const [table, row] of [
      ["user_features", { user_id: member.id, feature: "field_survey" }],
      ["org_features", { org_id: orgId, feature: "field_survey" }],
    ] as const) {
      expect((await member.client.from(table).insert(row)).error).not.toBeNull();
      const read = await owner.client.from(table).select("*");
      expect(read.data ?? []).toEqual([]);
    }
    expect(await one(`select count(*) from public.user_features where user_id = '${member.id}'`)).toBe("0");
  });
});
