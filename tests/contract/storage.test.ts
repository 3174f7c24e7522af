// The bucket "drawings" through the official client against the real server: uploads,
// downloads, listing, removal and signed URLs, all decided by row-level security on
// storage.objects (fixture policies: members of a project folder may use it).
import { createHash, randomBytes } from "node:crypto";
import { readdir } from "node:fs/promises";
import http from "node:http";
import { Readable } from "node:stream";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";
import { person, sleep, sql, type Person } from "./realtime-storage-fixtures";

let server: TestServer;
let member: Person;
let stranger: Person;
const project = "p1";

const bucket = () => member.client.storage.from("drawings");

function rawUpload(path: string): Promise<number> {
  const url = new URL(server.apiUrl);
  return new Promise((done, fail) => {
    const request = http.request(
      { host: url.hostname, port: url.port, method: "POST", path, headers: { apikey: server.publishableKey, authorization: `Bearer ${member.accessToken}`, "content-type": "text/plain" } },
      (response) => {
        response.resume();
        done(response.statusCode ?? 0);
      },
    );
    request.on("error", fail);
    request.end("x");
  });
}

beforeAll(async () => {
  server = await startServer();
  [member, stranger] = await Promise.all([person(server), person(server)]);
  await sql(
    server,
    `create table public.st_members (project text not null, user_id uuid not null);
     insert into public.st_members values ('${project}', '${member.id}');
     create function public.st_is_member(p_name text) returns boolean language sql stable security definer
       as $$ select exists (select 1 from public.st_members where project = (storage.foldername(p_name))[1]
                            and user_id = auth.uid()) $$;
     create policy st_read on storage.objects for select using (public.st_is_member(name));
     create policy st_insert on storage.objects for insert with check (public.st_is_member(name));
     create policy st_update on storage.objects for update using (public.st_is_member(name));
     create policy st_delete on storage.objects for delete using (public.st_is_member(name));`,
  );
});
afterAll(async () => {
  await server?.stop();
});

describe("upload and download", () => {
  it("stores raw and form uploads whole and returns them with their type", async () => {
    const pdf = Buffer.from("%PDF-1.7 도면 ".repeat(1000));
    const raw = await bucket().upload(`${project}/sheets/평면도 1.pdf`, pdf, { contentType: "application/pdf" });
    expect(raw.error).toBeNull();
    expect(raw.data).toMatchObject({ path: `${project}/sheets/평면도 1.pdf`, fullPath: `drawings/${project}/sheets/평면도 1.pdf` });

    const form = await bucket().upload(`${project}/photos/a.png`, new Blob([randomBytes(5000)], { type: "image/png" }));
    expect(form.error).toBeNull();

    const back = await bucket().download(`${project}/sheets/평면도 1.pdf`);
    expect(back.error).toBeNull();
    expect(Buffer.from(await back.data!.arrayBuffer()).equals(pdf)).toBe(true);
    expect(back.data!.type).toBe("application/pdf");
    const photo = await bucket().download(`${project}/photos/a.png`);
    expect(photo.data!.type).toBe("image/png");
    expect(photo.data!.size).toBe(5000);
  });

  it("refuses to overwrite unless upsert is asked for", async () => {
    const path = `${project}/dup.txt`;
    expect((await bucket().upload(path, Buffer.from("one"))).error).toBeNull();
    const again = await bucket().upload(path, Buffer.from("two"));
    expect(again.error?.message).toBe("The resource already exists");
    expect((await bucket().upload(path, Buffer.from("three"), { upsert: true })).error).toBeNull();
    expect(await (await bucket().download(path)).data!.text()).toBe("three");
    expect((await bucket().exists(path)).data).toBe(true);
    expect((await bucket().exists(`${project}/absent.txt`)).data).toBe(false);
  });

  it("streams large objects through unchanged and leaves no temporary files", async () => {
    const big = randomBytes(24 << 20);
    const digest = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");
    // A file as the web client sends it (a form with its length), and a chunked stream.
    expect((await bucket().upload(`${project}/big.bin`, new Blob([big]))).error).toBeNull();
    const chunks = Readable.from((function* () {
      for (let offset = 0; offset < 4 << 20; offset += 1 << 20) yield big.subarray(offset, offset + (1 << 20));
    })());
    expect((await bucket().upload(`${project}/streamed.bin`, chunks, { contentType: "application/octet-stream" })).error).toBeNull();

    const back = Buffer.from(await (await bucket().download(`${project}/big.bin`)).data!.arrayBuffer());
    expect(digest(back)).toBe(digest(big));
    const streamed = Buffer.from(await (await bucket().download(`${project}/streamed.bin`)).data!.arrayBuffer());
    expect(digest(streamed)).toBe(digest(big.subarray(0, 4 << 20)));
    const files = await readdir(join(server.dataDir, "storage", "drawings"));
    expect(files.filter((name) => name.startsWith("."))).toEqual([]);
  });

  it("refuses names that could leave their folder, and paths outside policy", async () => {
    // URL clients resolve "..", so the traversal goes out as a raw request line.
    for (const name of [`${project}/../p2/x.pdf`, `${project}/%2e%2e/x.pdf`, `${project}//x.pdf`, `${project}/a%01b`]) {
      expect(await rawUpload(`/storage/v1/object/drawings/${name}`), name).toBe(400);
    }
    const outside = await stranger.client.storage.from("drawings").upload(`${project}/intruder.pdf`, Buffer.from("x"));
    expect((outside.error as { status?: number } | null)?.status).toBe(403);
    const read = await stranger.client.storage.from("drawings").download(`${project}/dup.txt`);
    expect(read.error).not.toBeNull();
    const anonymous = await server.client().storage.from("drawings").download(`${project}/dup.txt`);
    expect(anonymous.error).not.toBeNull();
  });
});

describe("list and remove", () => {
  it("lists one folder level with folders, search, sorting and paging", async () => {
    for (const name of ["b.pdf", "a.pdf", "c.txt", "sub/x.pdf", "sub/y.pdf"]) {
      expect((await bucket().upload(`${project}/list/${name}`, Buffer.from(name))).error).toBeNull();
    }
    const all = await bucket().list(`${project}/list`);
    expect(all.error).toBeNull();
    expect(all.data!.map((entry) => entry.name)).toEqual(["a.pdf", "b.pdf", "c.txt", "sub"]);
    expect(all.data!.find((entry) => entry.name === "sub")!.id).toBeNull();
    expect(all.data!.find((entry) => entry.name === "a.pdf")!.metadata).toMatchObject({ size: 5 });

    const page = await bucket().list(`${project}/list`, { limit: 2, offset: 1, sortBy: { column: "name", order: "desc" } });
    expect(page.data!.map((entry) => entry.name)).toEqual(["c.txt", "b.pdf"]);
    const search = await bucket().list(`${project}/list`, { search: "b" });
    expect(search.data!.map((entry) => entry.name)).toEqual(["b.pdf"]);
    expect((await stranger.client.storage.from("drawings").list(`${project}/list`)).data).toEqual([]);
  });

  it("removes exactly the listed objects the caller may delete", async () => {
    const gone = await stranger.client.storage.from("drawings").remove([`${project}/list/a.pdf`]);
    expect(gone.data).toEqual([]);
    const removed = await bucket().remove([`${project}/list/a.pdf`, `${project}/list/sub/x.pdf`, `${project}/list/none`]);
    expect(removed.error).toBeNull();
    expect(removed.data!.map((entry) => entry.name).sort()).toEqual([`${project}/list/a.pdf`, `${project}/list/sub/x.pdf`]);
    expect((await bucket().download(`${project}/list/a.pdf`)).error).not.toBeNull();
    const left = await bucket().list(`${project}/list`);
    expect(left.data!.map((entry) => entry.name)).toEqual(["b.pdf", "c.txt", "sub"]);
  });
});

describe("signed URLs", () => {
  const path = `${project}/signed/도면.pdf`;
  beforeAll(async () => {
    expect((await bucket().upload(path, Buffer.from("signed body"), { contentType: "application/pdf" })).error).toBeNull();
  });

  it("serves the object without credentials until the token expires or is altered", async () => {
    const { data, error } = await bucket().createSignedUrl(path, 60);
    expect(error).toBeNull();
    const response = await fetch(data!.signedUrl);
    expect(response.status).toBe(200);
    expect(await response.text()).toBe("signed body");

    const altered = data!.signedUrl.replace(/token=([^.]*)\.(.)/, (_m, claims, first) => `token=${claims}.${first === "A" ? "B" : "A"}`);
    expect((await fetch(altered)).status).toBe(400);
    const otherObject = data!.signedUrl.replace("signed/", "signed/other/");
    expect((await fetch(otherObject)).status).toBe(400);

    const short = await bucket().createSignedUrl(path, 1);
    await sleep(2100);
    const expired = await fetch(short.data!.signedUrl);
    expect(expired.status).toBe(400);
    expect((await expired.json()).message).toBe("jwt expired");
  });

  it("asks for a download with the file name when told to", async () => {
    const { data } = await bucket().createSignedUrl(path, 60, { download: "plan.pdf" });
    const response = await fetch(data!.signedUrl);
    expect(response.headers.get("content-disposition")).toContain('filename="plan.pdf"');
  });

  it("signs only the objects the caller may read, one answer per path", async () => {
    const { data, error } = await bucket().createSignedUrls([path, `${project}/signed/missing.pdf`], 60);
    expect(error).toBeNull();
    expect(data![0]).toMatchObject({ path, error: null });
    expect((await fetch(data![0]!.signedUrl!)).status).toBe(200);
    expect(data![1]).toMatchObject({ path: `${project}/signed/missing.pdf`, signedUrl: null });
    expect((await stranger.client.storage.from("drawings").createSignedUrl(path, 60)).error).not.toBeNull();
  });

  it("lets a signed upload write once, never over an existing object", async () => {
    const target = `${project}/signed/upload.pdf`;
    const signed = await bucket().createSignedUploadUrl(target);
    expect(signed.error).toBeNull();
    const uploaded = await server.client().storage.from("drawings").uploadToSignedUrl(target, signed.data!.token, Buffer.from("via token"));
    expect(uploaded.error).toBeNull();
    expect(await (await bucket().download(target)).data!.text()).toBe("via token");

    const again = await server.client().storage.from("drawings").uploadToSignedUrl(target, signed.data!.token, Buffer.from("overwrite"));
    expect(again.error).not.toBeNull();
    expect(await (await bucket().download(target)).data!.text()).toBe("via token");
    expect((await bucket().createSignedUploadUrl(target)).error?.message).toBe("The resource already exists");
    expect((await stranger.client.storage.from("drawings").createSignedUploadUrl(`${project}/x.pdf`)).error).not.toBeNull();
  });
});
