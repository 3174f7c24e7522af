// "ga4-traffic" against a stand-in analytics service on this machine: the server signs its
// assertion with the service account's key, reads the reports with the token it got, and
// answers a generic error, never the key, when the service fails.
import { generateKeyPairSync, verify } from "node:crypto";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";
import { signedUp, type Person } from "./projects-fixture";

const { privateKey, publicKey } = generateKeyPairSync("rsa", { modulusLength: 2048 });
const pem = privateKey.export({ type: "pkcs8", format: "pem" }).toString();
const assertions: Record<string, unknown>[] = [];
const reports: Record<string, unknown>[] = [];
let failing = false;

function standIn(): Server {
  return createServer((request, response) => {
    let body = "";
    request.on("data", (chunk: Buffer) => (body += chunk.toString()));
    request.on("end", () => {
      const send = (status: number, value: unknown) => response.writeHead(status, { "content-type": "application/json" }).end(JSON.stringify(value));
      if (failing) return send(500, { error: "down" });
      if (request.url === "/token") {
        const jwt = new URLSearchParams(body).get("assertion") ?? "";
        const [head, claims, signature] = jwt.split(".");
        const valid = verify("sha256", Buffer.from(`${head}.${claims}`), publicKey, Buffer.from(signature!, "base64url"));
        if (!valid) return send(401, { error: "bad signature" });
        assertions.push(JSON.parse(Buffer.from(claims!, "base64url").toString()));
        return send(200, { access_token: "upstream-token", expires_in: 3600 });
      }
      if (request.url !== "/v1beta/properties/123:runReport" || request.headers.authorization !== "Bearer upstream-token") return send(404, {});
      const asked = JSON.parse(body) as { dimensions?: { name: string }[]; metrics: { name: string }[] };
      reports.push(asked);
      const dimension = asked.dimensions?.[0]?.name;
      const row = (label: string | null, ...values: string[]) => ({
        ...(label === null ? {} : { dimensionValues: [{ value: label }] }),
        metricValues: values.map((value) => ({ value })),
      });
      const rows =
        dimension === "date" ? [row("20261216", "3", "4", "9"), row("20261217", "5", "6", "NaN")]
        : dimension === "pagePath" ? [row("/blog/a", "12")]
        : dimension ? [row("Organic Search", "7")]
        : [row(null, "10", "20", "30", "5", "61.5", "0.4")];
      send(200, { rows });
    });
  });
}

let upstream: Server;
let server: TestServer;
let operator: Person;
let member: Person;
beforeAll(async () => {
  upstream = standIn();
  await new Promise<void>((done) => upstream.listen(0, "127.0.0.1", done));
  const base = `http://127.0.0.1:${(upstream.address() as AddressInfo).port}`;
  server = await startServer({
    env: {
      NORVANE_GA4_MEASUREMENT_ID: "G-TEST",
      NORVANE_GA4_PROPERTY_ID: "123",
      NORVANE_GA4_SERVICE_ACCOUNT_KEY: JSON.stringify({ client_email: "reader@example.iam", private_key: pem }),
      NORVANE_GA4_TOKEN_URL: `${base}/token`,
      NORVANE_GA4_REPORT_URL: `${base}/v1beta`,
    },
  });
  [operator, member] = await Promise.all([signedUp(server, "traffic-operator"), signedUp(server, "traffic-member")]);
  await server.sql(`insert into public.app_admins (user_id) values ('${operator.id}')`);
});
afterAll(async () => {
  await server?.stop();
  await new Promise<void>((done) => (upstream ? upstream.close(() => done()) : done()));
});

const status = (result: { error: unknown }) => (result.error ? ((result.error as { context: Response }).context.status) : 200);

describe("ga4-traffic", () => {
  it("refuses everyone but operators", async () => {
    expect(status(await member.client.functions.invoke("ga4-traffic", { body: { range: "7d" } }))).toBe(403);
    expect(status(await server.client().functions.invoke("ga4-traffic", { body: { range: "7d" } }))).toBe(401);
    expect(reports).toEqual([]);
  });

  it("signs for a token and reads the range's figures, previous period included", async () => {
    const { data, error } = await operator.client.functions.invoke("ga4-traffic", { body: { range: "7d" } });
    expect(error).toBeNull();
    expect(assertions.at(-1)).toMatchObject({ iss: "reader@example.iam", aud: expect.stringMatching(/\/token$/), scope: expect.stringContaining("analytics.readonly") });
    expect(data).toMatchObject({
      configured: true,
      range: "7d",
      summary: { activeUsers: 10, sessions: 20, screenPageViews: 30, newUsers: 5, averageSessionDuration: 61.5, bounceRate: 0.4 },
      trend: [{ date: "2026-12-16", activeUsers: 3, sessions: 4, views: 9 }, { date: "2026-12-17", activeUsers: 5, sessions: 6, views: 0 }],
      topPages: [{ path: "/blog/a", views: 12 }],
      channels: [{ channel: "Organic Search", sessions: 7 }],
    });
    expect(reports[0]).toMatchObject({ dateRanges: [{ startDate: "6daysAgo", endDate: "today" }] });
    expect(reports[1]).toMatchObject({ dateRanges: [{ startDate: "13daysAgo", endDate: "7daysAgo" }] });
  });

  it("answers a failing service with a generic error and never the key", async () => {
    failing = true;
    try {
      const { data } = await operator.client.functions.invoke("ga4-traffic", { body: { range: "bogus" } });
      expect(data).toEqual({ configured: true, range: "28d", error: expect.any(String) });
      expect(JSON.stringify(data)).not.toContain("PRIVATE KEY");
      expect(server.log()).not.toContain("PRIVATE KEY");
    } finally {
      failing = false;
    }
  });
});
