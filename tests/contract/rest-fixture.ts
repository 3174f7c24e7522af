// A server whose migrations are the product's plus one fixture file of test tables and
// procedures: the fixture never ships, so tests may create what the product must not.
import { createHmac, randomUUID } from "node:crypto";
import { copyFile, mkdtemp, readdir, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import WebSocket from "ws";
import { startServer, type TestServer } from "./harness";

const productSql = resolve(import.meta.dirname, "../../server/sql");

export async function startServerWithFixture(fixtureSql: string): Promise<TestServer> {
  const sqlDir = await mkdtemp(join(tmpdir(), "norvane-rest-sql-"));
  for (const name of await readdir(productSql)) {
    if (name.endsWith(".sql")) await copyFile(join(productSql, name), join(sqlDir, name));
  }
  await writeFile(join(sqlDir, "999_rest_test_fixture.sql"), fixtureSql);
  const server = await startServer({ env: { NORVANE_SQL_DIR: sqlDir } });
  return {
    ...server,
    async stop() {
      await server.stop();
      await rm(sqlDir, { recursive: true, force: true });
    },
  };
}

function base64url(data: string | Buffer): string {
  return Buffer.from(data).toString("base64url");
}

// An access token as the server's auth would issue it, signed with the server's secret.
async function accessToken(server: TestServer, userId: string): Promise<string> {
  const settings = JSON.parse(await readFile(join(server.dataDir, "settings.json"), "utf8"));
  const header = base64url(JSON.stringify({ alg: "HS256", typ: "JWT" }));
  const claims = base64url(
    JSON.stringify({ sub: userId, role: "authenticated", aud: "authenticated", exp: Math.floor(Date.now() / 1000) + 3600 }),
  );
  const signature = createHmac("sha256", settings.NORVANE_JWT_SECRET).update(`${header}.${claims}`).digest();
  return `${header}.${claims}.${base64url(signature)}`;
}

function clientWithBearer(server: TestServer, token: string): SupabaseClient {
  return createClient(server.apiUrl, server.publishableKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    global: { headers: { Authorization: `Bearer ${token}` } },
    realtime: { transport: WebSocket as never },
  });
}

/** A client acting as a new user of the authenticated role. */
export async function userClient(server: TestServer): Promise<{ id: string; client: SupabaseClient }> {
  const id = randomUUID();
  return { id, client: clientWithBearer(server, await accessToken(server, id)) };
}

/** A client acting as the service role. */
export function serviceClient(server: TestServer): SupabaseClient {
  return clientWithBearer(server, server.serviceKey);
}
