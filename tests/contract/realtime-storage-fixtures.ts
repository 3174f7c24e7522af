// Test fixtures of the storage and realtime contract tests: tables, policies and topic rules
// are created by the tests themselves, straight in the server's private cluster.
import { execFile } from "node:child_process";
import { createHmac, randomUUID } from "node:crypto";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";
import type { SupabaseClient } from "@supabase/supabase-js";
import type { TestServer } from "./harness";

const run = promisify(execFile);

/** The private cluster's connection string, usable as another server's NORVANE_DATABASE_URL. */
// Private "room:" channels open to the users listed in rt_members.
export const ROOM_MEMBERS_SQL = `
     create table public.rt_members (topic text not null, user_id uuid not null);
     create function public.rt_can_join(topic text) returns boolean language sql stable security definer
       set search_path = public
       as $$ select exists (select 1 from public.rt_members m where m.topic = $1 and m.user_id = auth.uid()) $$;
     select realtime.register_topic_rule('room:', 'public.rt_can_join');
`;

export function clusterUrl(server: TestServer): string {
  return `host=${join(server.dataDir, "run")} dbname=postgres user=norvane`;
}

/** Runs SQL as the database owner (row-level security does not apply). */
export async function sql(server: TestServer, text: string): Promise<string> {
  const { stdout } = await run("psql", [clusterUrl(server), "-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-c", text]);
  return stdout.trim();
}

export interface Person {
  id: string;
  client: SupabaseClient;
  accessToken: string;
}

/** A signed-in user as far as storage and realtime can tell: a user id and its access token. */
export async function person(server: TestServer, realtime: Record<string, unknown> = {}): Promise<Person> {
  const id = randomUUID();
  const token = await accessToken(server, id, 3600);
  const client = server.client({ accessToken: async () => token, realtime } as never);
  return { id, client, accessToken: token };
}

/** An access token signed with the server's secret, expiring after `seconds`. */
export async function accessToken(server: TestServer, userId: string, seconds: number): Promise<string> {
  const settings = JSON.parse(await readFile(join(server.dataDir, "settings.json"), "utf8"));
  const encode = (value: object) => Buffer.from(JSON.stringify(value)).toString("base64url");
  const now = Math.floor(Date.now() / 1000);
  const body = `${encode({ alg: "HS256", typ: "JWT" })}.${encode({ sub: userId, role: "authenticated", aud: "authenticated", iat: now, exp: now + seconds })}`;
  const signature = createHmac("sha256", settings.NORVANE_JWT_SECRET).update(body).digest("base64url");
  return `${body}.${signature}`;
}

export function sleep(ms: number): Promise<void> {
  return new Promise((done) => setTimeout(done, ms));
}

/** Resolves once `check` holds, polling; fails after `ms`. */
export async function eventually(check: () => boolean, ms = 5000, what = "condition"): Promise<void> {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}
