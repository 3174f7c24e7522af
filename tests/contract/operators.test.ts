// Operator rights against the real server: nobody is an operator until the service role
// grants it, the answer is about the caller only, and the table stays closed to clients.
import { createClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { amIAppAdmin } from "../../web/core/identity/app-admin";
import { startServer, type TestServer } from "./harness";
import { rows, signedUp, type Person } from "./projects-fixture";

let server: TestServer;
let operator: Person;
let member: Person;

beforeAll(async () => {
  server = await startServer();
  operator = await signedUp(server, "operator");
  member = await signedUp(server, "member");
});
afterAll(async () => {
  await server?.stop();
});

describe("am_i_app_admin", () => {
  it("answers true only for a user the service role granted", async () => {
    expect(await amIAppAdmin(operator.client)).toBe(false);
    const service = createClient(server.apiUrl, server.serviceKey, {
      auth: { persistSession: false, autoRefreshToken: false },
      realtime: { transport: WebSocket as never },
    });
    expect((await service.from("app_admins").insert({ user_id: operator.id })).error).toBeNull();
    expect([await amIAppAdmin(operator.client), await amIAppAdmin(member.client)]).toEqual([true, false]);
    expect((await server.client().rpc("am_i_app_admin")).error).not.toBeNull();
  });

  it("keeps the operator table closed to signed-in users", async () => {
    expect((await member.client.from("app_admins").insert({ user_id: member.id })).error).not.toBeNull();
    expect((await operator.client.from("app_admins").select("*")).data ?? []).toEqual([]);
    expect(await rows(server, `select count(*) from public.app_admins where user_id = '${member.id}'`)).toEqual(["0"]);
  });
});
