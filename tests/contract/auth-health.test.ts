import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";

let server: TestServer;
beforeAll(async () => {
  server = await startServer();
});
afterAll(async () => {
  await server?.stop();
});

describe("auth health and keys", () => {
  it("answers the health probe the page sends with its publishable key", async () => {
    const response = await fetch(`${server.apiUrl}/auth/v1/health`, { headers: { apikey: server.publishableKey } });
    expect(response.status).toBe(200);
    expect(await response.json()).toMatchObject({ name: "norvane-auth" });
    const head = await fetch(`${server.apiUrl}/auth/v1/health`, { method: "HEAD", headers: { apikey: server.publishableKey } });
    expect(head.status).toBe(200);
  });

  it("refuses requests without a key or with a foreign one, in the client's error shape", async () => {
    for (const headers of [{}, { apikey: "sb_publishable_not-ours" }] as Record<string, string>[]) {
      const response = await fetch(`${server.apiUrl}/auth/v1/health`, { headers });
      expect(response.status).toBe(401);
      const body = await response.json();
      expect(typeof body.msg).toBe("string");
      expect(typeof body.error_code).toBe("string");
    }
  });

  it("keeps the secrets file private and the publishable key in the client settings", async () => {
    const { stat, readFile } = await import("node:fs/promises");
    expect((await stat(`${server.dataDir}/settings.json`)).mode & 0o077).toBe(0);
    const clientSettings = JSON.parse(await readFile(`${server.dataDir}/client-settings.json`, "utf8"));
    expect(clientSettings).toMatchObject({ backendUrl: server.apiUrl, publishableKey: server.publishableKey });
    expect(server.publishableKey).toMatch(/^sb_publishable_.{31}$/);
    expect(JSON.stringify(clientSettings)).not.toContain(server.serviceKey);
  });
});
