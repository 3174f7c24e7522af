// Storage against hostile uploads: a refused upload never reaches the disk, stored header
// values cannot carry header lines, and downloads are never sniffed or run as pages.
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import http from "node:http";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";
import { eventually, person, sql, type Person } from "./realtime-storage-fixtures";

let server: TestServer;
let user: Person;

beforeAll(async () => {
  server = await startServer();
  user = await person(server);
  await sql(
    server,
    `create policy hs_insert on storage.objects for insert to authenticated with check (bucket_id = 'drawings');
     create policy hs_read on storage.objects for select to authenticated using (bucket_id = 'drawings');`,
  );
});
afterAll(() => server?.stop());

function storageBytesOnDisk(): number {
  if (!existsSync(join(server.dataDir, "storage"))) return 0;
  const out = execFileSync("du", ["-sb", join(server.dataDir, "storage")], { encoding: "utf8" });
  return Number(out.split("\t")[0]);
}

// Streams a body of `length` bytes until the server answers, then stops.
function uploadUntilAnswered(path: string, length: number): Promise<{ status: number; sent: number; body: string }> {
  const url = new URL(server.apiUrl);
  const chunk = Buffer.alloc(256 * 1024, 7);
  return new Promise((done, fail) => {
    let sent = 0;
    let answered = false;
    const request = http.request({
      host: url.hostname,
      port: url.port,
      method: "POST",
      path,
      headers: { apikey: server.publishableKey, "content-type": "application/octet-stream", "content-length": length },
    });
    request.on("response", (response) => {
      answered = true;
      let body = "";
      response.on("data", (part: Buffer) => (body += part.toString()));
      response.on("end", () => {
        done({ status: response.statusCode ?? 0, sent, body });
        request.destroy();
      });
    });
    request.on("error", (error) => (answered ? undefined : fail(error)));
    const pump = () => {
      while (!answered && sent < length) {
        sent += chunk.length;
        if (!request.write(chunk)) return void request.once("drain", pump);
      }
    };
    pump();
  });
}

function formUpload(path: string, parts: { cacheControl?: string; fileType: string }) {
  const boundary = "----hostile";
  const body =
    (parts.cacheControl === undefined
      ? ""
      : `--${boundary}\r\nContent-Disposition: form-data; name="cacheControl"\r\n\r\n${parts.cacheControl}\r\n`) +
    `--${boundary}\r\nContent-Disposition: form-data; name=""; filename="a"\r\nContent-Type: ${parts.fileType}\r\n\r\n` +
    `hello\r\n--${boundary}--\r\n`;
  return fetch(`${server.apiUrl}/storage/v1/object/drawings/${path}`, {
    method: "POST",
    headers: {
      apikey: server.publishableKey,
      authorization: `Bearer ${user.accessToken}`,
      "content-type": `multipart/form-data; boundary=${boundary}`,
    },
    body,
  });
}

describe("uploads", () => {
  it("refuses an anonymous 1 GiB upload before its body reaches the disk", async () => {
    const before = storageBytesOnDisk();
    const answer = await uploadUntilAnswered("/storage/v1/object/drawings/anon/huge.bin", 1 << 30);
    expect({ status: answer.status, body: JSON.parse(answer.body) }).toMatchObject({ status: 403, body: { statusCode: "403" } });
    expect(storageBytesOnDisk() - before).toBeLessThan(2 << 20);
    const health = await fetch(`${server.apiUrl}/auth/v1/health`, { headers: { apikey: server.publishableKey } });
    expect(health.status).toBe(200);
  });

  it("refuses an object larger than the size limit before reading it", async () => {
    const answer = await uploadUntilAnswered("/storage/v1/object/drawings/anon/larger.bin", 6 * 2 ** 30);
    expect(answer.status).toBe(413);
  });

  it.each([
    { name: "CR LF in cacheControl", parts: { cacheControl: "3600\r\nX-Injected: 1", fileType: "text/plain" } },
    { name: "bare CR in cacheControl", parts: { cacheControl: "3600\rX-Injected: 1", fileType: "text/plain" } },
    { name: "bare CR in a part's type", parts: { fileType: "text/plain\rX-Injected: 1" } },
    { name: "not a media type", parts: { fileType: "plain text" } },
  ])("refuses $name", async ({ parts }) => {
    const response = await formUpload(`u/${encodeURIComponent(parts.fileType.slice(0, 4))}-${Date.now()}.txt`, parts);
    expect(response.status).toBe(400);
    expect(await response.json()).toMatchObject({ statusCode: "400" });
  });
});

describe("downloads", () => {
  it("carry nosniff, and active types come as attachments", async () => {
    const bucket = user.client.storage.from("drawings");
    const uploads: [string, string][] = [
      ["u/page.html", "text/html"],
      ["u/drawing.svg", "image/svg+xml"],
      ["u/sheet.pdf", "application/pdf"],
    ];
    for (const [name, type] of uploads) {
      expect((await bucket.upload(name, new Blob(["<b>x</b>"], { type }), { contentType: type })).error).toBeNull();
    }
    const download = (name: string) =>
      fetch(`${server.apiUrl}/storage/v1/object/authenticated/drawings/${name}`, {
        headers: { apikey: server.publishableKey, authorization: `Bearer ${user.accessToken}` },
      });
    for (const name of ["u/page.html", "u/drawing.svg"]) {
      const response = await download(name);
      expect(response.headers.get("x-content-type-options")).toBe("nosniff");
      expect([response.status, response.headers.get("content-type"), response.headers.get("content-disposition")]).toEqual([200, expect.anything(), expect.stringMatching(/^attachment;/)]);
    }
    const pdf = await download("u/sheet.pdf");
    expect(pdf.headers.get("x-content-type-options")).toBe("nosniff");
    expect(pdf.headers.get("content-disposition")).toBeNull();
    const missing = await download("u/none.pdf");
    expect(missing.headers.get("x-content-type-options")).toBe("nosniff");
  });
});

// Last in the file: it kills the server and starts it again on the same data folder.
describe("a crash during an upload", () => {
  const unfinished = () =>
    existsSync(join(server.dataDir, "storage"))
      ? readdirSync(join(server.dataDir, "storage"), { recursive: true, encoding: "utf8" }).filter((name) => /(^|\/)\.[^/]*\.tmp-/.test(name))
      : [];

  it("leaves an unfinished file that the next start removes", async () => {
    const url = new URL(server.apiUrl);
    const request = http.request({
      host: url.hostname,
      port: url.port,
      method: "POST",
      path: "/storage/v1/object/drawings/u/cut-off.pdf",
      headers: { apikey: server.publishableKey, authorization: `Bearer ${user.accessToken}`, "content-type": "application/pdf", "content-length": 64 << 20 },
    });
    request.on("error", () => undefined);
    request.write(Buffer.alloc(1 << 20, 1));
    await eventually(() => unfinished().length === 1, 30_000, "the upload's temporary file");
    await server.kill();
    request.destroy();
    expect(unfinished()).toHaveLength(1);

    await server.restart();
    expect(unfinished()).toEqual([]);
    const bucket = user.client.storage.from("drawings");
    expect((await bucket.upload("u/after-crash.pdf", new Blob(["%PDF-1.7"], { type: "application/pdf" }))).error).toBeNull();
    expect((await bucket.download("u/cut-off.pdf")).error).not.toBeNull();
  }, 120_000);
});
