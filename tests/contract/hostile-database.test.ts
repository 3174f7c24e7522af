// The database as an attacker meets it: procedures anon may call, status mapping of the
// organisation procedures, and the private cluster dying under the server.
import { chmod, readFile } from "node:fs/promises";
import { join } from "node:path";
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";

let server: TestServer;
let anon: SupabaseClient;
let member: SupabaseClient;
let other: SupabaseClient;


beforeAll(async () => {
  // A small pool that gives up quickly, of which one user may hold half, and a short
  // statement time-out, so that all three show.
  server = await startServer({
    env: {
      NORVANE_DB_POOL_SIZE: "4", NORVANE_DB_ACQUIRE_TIMEOUT_MS: "300", NORVANE_STATEMENT_TIMEOUT_MS: "1500",
      NORVANE_DB_REQUESTS_PER_USER: "2",
    },
  });
  anon = server.client();
  member = server.client();
  other = server.client();
  for (const [client, name] of [[member, "db"], [other, "db-other"]] as const) {
    const { error } = await client.auth.signUp({ email: `${name}-${Date.now()}@example.com`, password: "pass-word-1" });
    if (error) throw error;
  }
});
afterAll(async () => {
  await server?.stop();
});

describe("procedures anon may execute", () => {
  it("are exactly the listed ones, later migrations included", async () => {
    const rows = await server.sql(
      `select p.oid::regprocedure::text from pg_proc p join pg_namespace n on n.oid = p.pronamespace
        where n.nspname not in ('pg_catalog', 'information_schema')
          and has_function_privilege('anon', p.oid, 'execute') order by 1`,
    );
    // The reviewed list lives in the database, where the operators' exposure figure reads it too.
    const reviewed = await server.sql("select unnest(public.reviewed_anon_functions())");
    expect(rows.split("\n").filter(Boolean).sort()).toEqual(reviewed.split("\n").filter(Boolean).sort());
    expect(reviewed).toContain("redeem_external_token(text)");
    expect(await server.sql("select public.public_security_definer_exposure()")).toBe("0");
  });

  it.each([
    ["is_project_owner_row", { p_project: crypto.randomUUID(), p_user: crypto.randomUUID() }],
    ["org_role_of", { p_org: crypto.randomUUID() }],
    ["is_org_manager", { p_org: crypto.randomUUID() }],
    ["project_role", { p_project: crypto.randomUUID() }],
    ["has_project_permission", { p_project: crypto.randomUUID(), p_permission: "view" }],
  ])("refuses anon a call of %s", async (name, args) => {
    const { error, status } = await anon.rpc(name, args);
    expect(status).toBe(401);
    expect(error?.code).toBe("42501");
  });

  it("still lets a signed-in caller use the helpers", async () => {
    const { data, error } = await member.rpc("project_role", { p_project: crypto.randomUUID() });
    expect(error).toBeNull();
    expect(data).toBeNull();
  });
});

describe("organisation procedures", () => {
  it("answer an unknown invitation code with 404", async () => {
    const { error, status } = await member.rpc("accept_org_invitation", { p_token: "no-such-code" });
    expect(status).toBe(404);
    expect(error?.message).toBe("유효하지 않거나 이미 사용된 초대 코드입니다");
  });

  it.each([
    ["a name over 100 characters", "가".repeat(101)],
    ["a name with a line break", "Hanbit\nConstruction"],
  ])("refuse %s", async (_, name) => {
    const { error, status } = await member.rpc("create_org", { p_name: name, p_business_no: null });
    expect(status).toBe(400);
    expect(error?.code).toBe("22023");
  });

  it("accept a name of 100 characters", async () => {
    const { data, error } = await member.rpc("create_org", { p_name: "가".repeat(100), p_business_no: null });
    expect(error).toBeNull();
    expect(typeof data).toBe("string");
  });
});

describe("text that would cost the database seconds", () => {
  it("is refused: long filter patterns with a clear 400, the file-name helper as no procedure at all", async () => {
    const long = "가".repeat(301);
    for (const query of [
      member.from("projects").select("id").ilike("name", long),
      member.from("projects").select("id").filter("name", "match", long),
      member.from("projects").select("id").or(`name.imatch.${long},id.is.null`),
    ]) {
      const { status, error } = await query;
      expect(status).toBe(400);
      expect(error?.message).toBe("A filter pattern is too long");
    }
    expect((await member.from("projects").select("id").ilike("name", "가".repeat(300))).error).toBeNull();
    const { error } = await member.rpc("report_file_owner", { p_name: "x/tplpart_x", p_prefix: "a".repeat(100_000) });
    expect(error?.code).toBe("PGRST202");
  });
});

describe("waits on the database", () => {
  beforeAll(async () => {
    await server.sql(`create function public.hold(p_seconds float8) returns void language sql as 'select pg_sleep(p_seconds)'`);
    // Known to the schema cache, which reloads on its own time, before the crowd arrives.
    const known = async () => (await member.rpc("hold", { p_seconds: 0 })).error === null;
    for (const stop = Date.now() + 30_000; !(await known()); ) {
      if (Date.now() > stop) throw new Error("the schema cache never learnt public.hold");
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  });

  it("end in 503 when no connection frees up in time", async () => {
    const calls = await Promise.all(
      Array.from({ length: 8 }, async () => {
        const { status, error } = await member.rpc("hold", { p_seconds: 1 });
        return { status, message: error?.message ?? "" };
      }),
    );
    expect(calls.some((call) => call.status < 300)).toBe(true);
    const refused = calls.filter((call) => call.status === 503);
    expect(refused.length).toBeGreaterThan(0);
    expect(refused[0]!.message).toBe("The database is busy; try again shortly");
  });

  it("leave room for everyone else while one user's calls fill that user's share", async () => {
    let crowdDone = false;
    const crowd = Promise.all(Array.from({ length: 6 }, () => member.rpc("hold", { p_seconds: 1.2 })));
    void crowd.then(() => (crowdDone = true));
    await new Promise((done) => setTimeout(done, 100));
    const { error } = await other.rpc("hold", { p_seconds: 0 });
    expect(error).toBeNull();
    expect(crowdDone).toBe(false);
    const statuses = (await crowd).map((call) => call.status);
    expect(statuses.filter((status) => status < 300)).toHaveLength(2);
    expect(statuses.filter((status) => status === 503)).toHaveLength(4);
  });

  it("cut a statement at the time-out", async () => {
    const started = Date.now();
    const { error } = await member.rpc("hold", { p_seconds: 10 });
    expect(error?.code).toBe("57014");
    expect(Date.now() - started).toBeLessThan(8000);
  });

  it("cut a table read at the time-out, however many times it is read", async () => {
    await server.sql(
      "create view public.slow_rows as select 1 as id from pg_sleep(10); " +
        "grant select on public.slow_rows to authenticated; notify pgrst, 'reload schema'",
    );
    // Repeated reads reach connections that already hold the read prepared.
    for (let i = 0; i < 3; i++) {
      const started = Date.now();
      const { error } = await member.from("slow_rows").select("id");
      expect(error?.code).toBe("57014");
      expect(Date.now() - started).toBeLessThan(8000);
    }
  });
});

describe("the database dying under the server", () => {
  async function probes(): Promise<Record<string, { status: number; body: string; retryAfter: string | null }>> {
    const token = (await member.auth.getSession()).data.session!.access_token;
    const headers = { apikey: server.publishableKey, authorization: `Bearer ${token}`, "content-type": "application/json" };
    const calls: Record<string, () => Promise<Response>> = {
      rest: () => fetch(`${server.apiUrl}/rest/v1/rpc/project_role`, { method: "POST", headers, body: JSON.stringify({ p_project: crypto.randomUUID() }) }),
      health: () => fetch(`${server.apiUrl}/auth/v1/health`, { headers: { apikey: server.publishableKey } }),
      signIn: () =>
        fetch(`${server.apiUrl}/auth/v1/token?grant_type=password`, {
          method: "POST",
          headers,
          body: JSON.stringify({ email: "nobody@example.com", password: "pass-word-1" }),
        }),
      user: () => fetch(`${server.apiUrl}/auth/v1/user`, { headers }),
      storage: () => fetch(`${server.apiUrl}/storage/v1/object/list/drawings`, { method: "POST", headers, body: JSON.stringify({ prefix: "" }) }),
    };
    const answers: Record<string, { status: number; body: string; retryAfter: string | null }> = {};
    for (const [name, call] of Object.entries(calls)) {
      const response = await call();
      answers[name] = { status: response.status, body: await response.text(), retryAfter: response.headers.get("retry-after") };
    }
    return answers;
  }

  it("answers 503 without internals while it is away and serves again once it is back", async () => {
    const socketDir = join(server.dataDir, "run");
    const pid = Number((await readFile(join(server.dataDir, "postgres", "postmaster.pid"), "utf8")).split("\n")[0]);
    // Kept from coming back for a moment, so that the outage can be seen.
    await chmod(socketDir, 0);
    try {
      process.kill(pid, "SIGKILL");
      await new Promise((done) => setTimeout(done, 1200));
      const away = await probes();
      for (const [name, answer] of Object.entries(away)) {
        expect(answer.status, name).toBe(503);
        expect(answer.retryAfter, name).toBe("1");
        expect(answer.body, name).not.toMatch(/\.s\.PGSQL|\/run|socket|norvane-test/);
      }
    } finally {
      await chmod(socketDir, 0o700);
    }
    const deadline = Date.now() + 30_000;
    let back = await probes();
    while (back.rest!.status !== 200 && Date.now() < deadline) {
      await new Promise((done) => setTimeout(done, 200));
      back = await probes();
    }
    expect(back.rest!.status).toBe(200);
    expect(back.user!.status).toBe(200);
    expect(back.storage!.status).toBe(200);
    await new Promise((done) => setTimeout(done, 1000));
    expect((await probes()).health!.status).toBe(200);
  });
});
