import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";

let server: TestServer;
let dist: string;
beforeAll(async () => {
  dist = await mkdtemp(join(tmpdir(), "norvane-dist-"));
  await mkdir(join(dist, "assets"));
  await writeFile(join(dist, "index.html"), '<!doctype html><script src="/assets/index-Ab12cd.js"></script>');
  await writeFile(join(dist, "assets/index-Ab12cd.js"), "console.log(1)");
  await writeFile(join(dist, "assets/engine.wasm"), Buffer.from([0, 97, 115, 109]));
  await writeFile(join(dist, "help.html"), '<!doctype html><h1>도움말</h1><a href="/norvane-manual.pdf">manual</a>');
  await writeFile(join(dist, "norvane-manual.pdf"), "%PDF-1.7\n%%EOF\n");
  server = await startServer({ env: { NORVANE_WEB_DIST: dist } });
});
afterAll(async () => {
  await server?.stop();
  await rm(dist, { recursive: true, force: true });
});

// A raw request: fetch would normalise the path or insist on sending the body.
function raw(url: string, path: string, method = "GET", headers: Record<string, string> = {}) {
  return new Promise<{ status: number; body: string }>((done, fail) => {
    const req = request(`${url}${path}`, { method, headers }, (res) => {
      let body = "";
      res.on("data", (chunk) => (body += chunk));
      res.on("end", () => done({ status: res.statusCode!, body }));
    });
    req.on("error", fail);
    req.end();
  });
}

describe("the built web application", () => {
  it("serves files with their media types and every client route with index.html", async () => {
    const cases: [string, number, string][] = [
      ["/", 200, "text/html; charset=utf-8"],
      ["/projects/42/sheets/7", 200, "text/html; charset=utf-8"],
      ["/assets/index-Ab12cd.js", 200, "text/javascript; charset=utf-8"],
      ["/assets/engine.wasm", 200, "application/wasm"],
      ["/assets/index-Gone99.js", 404, "text/plain; charset=utf-8"],
      ["/favicon.png", 404, "text/plain; charset=utf-8"],
    ];
    for (const [path, status, type] of cases) {
      const response = await fetch(`${server.webOrigin}${path}`);
      expect([path, response.status, response.headers.get("content-type")]).toEqual([path, status, type]);
    }
    expect(await (await fetch(`${server.webOrigin}/share/Tok3n`)).text()).toContain("index-Ab12cd.js");
    expect((await fetch(`${server.webOrigin}/assets/index-Ab12cd.js`)).headers.get("cache-control")).toContain("immutable");
  });

  it("answers the help menu's page with the help page, not the application, and serves the manual", async () => {
    for (const path of ["/help", "/help/"]) {
      const response = await fetch(`${server.webOrigin}${path}`);
      expect([path, response.status, response.headers.get("content-type")]).toEqual([path, 200, "text/html; charset=utf-8"]);
      const page = await response.text();
      expect(page, path).toContain('href="/norvane-manual.pdf"');
      expect(page, path).not.toContain("index-Ab12cd.js");
    }
    const manual = await fetch(`${server.webOrigin}/norvane-manual.pdf`);
    expect([manual.status, manual.headers.get("content-type")]).toEqual([200, "application/pdf"]);
    expect((await manual.text()).startsWith("%PDF-")).toBe(true);
  });

  it("runs every page under a policy that admits only the app's files and its own backend", async () => {
    for (const path of ["/", "/projects/42/sheets/7", "/assets/index-Ab12cd.js", "/app-version.json"]) {
      const response = await fetch(`${server.webOrigin}${path}`);
      const policy = new Map(
        (response.headers.get("content-security-policy") ?? "").split("; ").map((d) => [d.split(" ")[0], d.split(" ").slice(1)]),
      );
      expect(policy.get("script-src"), path).toEqual(["'self'", "'wasm-unsafe-eval'"]);
      expect(policy.get("connect-src"), path).toEqual(["'self'", server.apiUrl, server.apiUrl.replace(/^http/, "ws"), server.webOrigin]);
      expect(policy.get("frame-ancestors"), path).toEqual(["'none'"]);
      expect(policy.get("object-src"), path).toEqual(["'none'"]);
      expect(response.headers.get("x-frame-options"), path).toBe("DENY");
    }
  });

  it("never serves a file outside the build", async () => {
    for (const path of ["/%2e%2e/settings.json", "/assets/%2e%2e/%2e%2e/settings.json", "/..%2fsettings.json"])
      expect((await raw(server.webOrigin, path)).body).not.toContain("NORVANE_JWT_SECRET");
  });

  it("serves the version manifest and the update manifest from the data folder", async () => {
    const version = await fetch(`${server.webOrigin}/app-version.json`, { headers: { origin: "norvane://localhost" } });
    expect(version.status).toBe(200);
    expect(version.headers.get("access-control-allow-origin")).toBe("norvane://localhost");
    expect(await version.json()).toMatchObject({ kill_switch: false, notice: null });

    expect((await fetch(`${server.webOrigin}/releases/beta/latest.json`)).status).toBe(404);
    await mkdir(join(server.dataDir, "releases/beta"), { recursive: true });
    await writeFile(join(server.dataDir, "releases/beta/latest.json"), '{"version":"0.0.5"}');
    expect(await (await fetch(`${server.webOrigin}/releases/beta/latest.json`)).json()).toEqual({ version: "0.0.5" });
  });
});

describe("cross-origin requests to the backend", () => {
  const preflight = (origin: string) =>
    fetch(`${server.apiUrl}/rest/v1/projects?select=*`, {
      method: "OPTIONS",
      headers: {
        origin,
        "access-control-request-method": "PATCH",
        "access-control-request-headers": "apikey, authorization, content-type, x-client-info, prefer, accept-profile",
      },
    });

  it("admits the desktop and web origins with every header the client sends", async () => {
    for (const origin of ["norvane://localhost", server.webOrigin]) {
      const response = await preflight(origin);
      expect(response.status).toBe(204);
      expect(response.headers.get("access-control-allow-origin")).toBe(origin);
      const allowed = response.headers.get("access-control-allow-headers")!.split(/,\s*/);
      for (const header of ["apikey", "authorization", "content-type", "x-client-info", "prefer", "accept-profile", "range", "x-upsert"])
        expect(allowed).toContain(header);
      expect(response.headers.get("access-control-allow-methods")).toContain("PATCH");
    }
    const health = await fetch(`${server.apiUrl}/auth/v1/health`, { headers: { apikey: server.publishableKey, origin: "norvane://localhost" } });
    expect(health.headers.get("access-control-expose-headers")).toContain("Content-Range");
  });

  it("refuses other origins", async () => {
    const response = await preflight("https://evil.example.com");
    expect(response.status).toBe(403);
    expect(response.headers.get("access-control-allow-origin")).toBeNull();
  });
});
