// The auth endpoints against a hostile caller: guessing, mail floods, hidden characters in
// addresses, oversized metadata, and stolen tokens after a password change or a sign-out.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";

const LIMITS = {
  NORVANE_AUTH_SIGNIN_FAILURES_PER_EMAIL: "3",
  NORVANE_AUTH_RECOVERS_PER_EMAIL: "3",
  NORVANE_MAILS_PER_RECIPIENT: "2",
  NORVANE_AUTH_SIGNUPS_PER_ADDRESS: "25",
  NORVANE_AUTH_METADATA_MAX_BYTES: "4096",
  // The test speaks for many addresses through X-Forwarded-For, as a proxy in front would.
  NORVANE_TRUSTED_PROXY: "127.0.0.1",
};

let server: TestServer;
let serial = 0;
const fresh = (name = "user") => `${name}-${Date.now()}-${serial++}@example.com`;

async function auth(path: string, body: unknown, headers: Record<string, string> = {}): Promise<Response> {
  return fetch(`${server.apiUrl}/auth/v1${path}`, {
    method: path === "/user" ? "PUT" : "POST",
    headers: { apikey: server.publishableKey, "content-type": "application/json", ...headers },
    body: JSON.stringify(body),
  });
}

async function signUp(email: string, data: Record<string, unknown> = {}): Promise<Response> {
  return auth("/signup", { email, password: "pass-word-1", data });
}

let signedInToken: string;

beforeAll(async () => {
  server = await startServer({ env: LIMITS });
  const { data, error } = await server.client().auth.signUp({ email: fresh("signed-in"), password: "pass-word-1" });
  if (error || !data.session) throw new Error(`sign-up failed: ${error?.message}`);
  signedInToken = data.session.access_token;
});
afterAll(async () => {
  await server?.stop();
});

describe("abuse limits", () => {
  it("stop password guesses at one address after the limit, and not another's sign-in", async () => {
    const email = fresh("guessed");
    const other = fresh("other");
    expect((await signUp(email)).status).toBe(200);
    expect((await signUp(other)).status).toBe(200);
    for (let i = 0; i < 3; i++) expect((await auth("/token?grant_type=password", { email, password: `wrong-${i}` })).status).toBe(400);
    const refused = await auth("/token?grant_type=password", { email, password: "pass-word-1" });
    expect(refused.status).toBe(429);
    expect(Number(refused.headers.get("retry-after"))).toBeGreaterThan(0);
    expect(await refused.json()).toMatchObject({ code: "over_request_rate_limit" });
    expect((await auth("/token?grant_type=password", { email: other, password: "pass-word-1" })).status).toBe(200);
  });

  it("let guesses from many addresses slow the owner's sign-in a little, never lock it out", async () => {
    const email = fresh("owner");
    expect((await signUp(email)).status).toBe(200);
    // Each guessing address meets its own limit (three here) and then waits out the window.
    for (let a = 1; a <= 4; a++) {
      const statuses = [];
      for (let i = 0; i < 4; i++)
        statuses.push((await auth("/token?grant_type=password", { email, password: `wrong-${i}` }, { "x-forwarded-for": `198.51.100.${a}` })).status);
      expect(statuses.filter((s) => s === 400).length).toBeLessThanOrEqual(3);
    }
    let owner = await auth("/token?grant_type=password", { email, password: "pass-word-1" }, { "x-forwarded-for": "203.0.113.7" });
    if (owner.status === 429) {
      const wait = Number(owner.headers.get("retry-after"));
      expect(wait).toBeLessThanOrEqual(15);
      await new Promise((done) => setTimeout(done, wait * 1000));
      owner = await auth("/token?grant_type=password", { email, password: "pass-word-1" }, { "x-forwarded-for": "203.0.113.7" });
    }
    expect(owner.status).toBe(200);
  }, 60_000);

  it("count parallel guesses before checking them, so none passes the limit", async () => {
    const email = fresh("parallel");
    expect((await signUp(email)).status).toBe(200);
    const from = { "x-forwarded-for": "198.51.100.50" };
    const statuses = await Promise.all(
      Array.from({ length: 12 }, (_, i) => auth("/token?grant_type=password", { email, password: `wrong-${i}` }, from).then((r) => r.status)),
    );
    expect(statuses.filter((s) => s === 400)).toHaveLength(3);
  });

  it("refuse sign-ups of addresses that are no mailbox", async () => {
    const refused = await signUp(`<script>alert(1)</script>${fresh("x")}`);
    expect(refused.status).toBe(400);
    expect((await signUp(fresh("김철수").replace("@example.com", "@회사.한국"))).status).toBe(200);
  });

  it("count every mail to a recipient, then recover requests themselves", async () => {
    const email = fresh("recover");
    expect((await signUp(email)).status).toBe(200);
    const answers = [];
    for (let i = 0; i < 4; i++) {
      const response = await auth("/recover", { email });
      answers.push([response.status, response.status === 429 ? ((await response.json()) as { code: string }).code : ""]);
    }
    expect(answers).toEqual([
      [200, ""],
      [200, ""],
      [429, "over_email_send_rate_limit"],
      [429, "over_request_rate_limit"],
    ]);
    expect((await server.outbox()).filter((mail) => mail.to === email)).toHaveLength(2);
  });

});

describe("addresses", () => {
  it.each([
    ["a NUL", "kim@exam\u0000ple.com"],
    ["a line break", "kim@example.com\nbcc@evil.com"],
    ["a tab", "kim\t@example.com"],
    ["a C1 control", "kim\u0085@example.com"],
    ["a right-to-left override", "kim\u202e@example.com"],
    ["an isolate", "kim\u2066@example.com"],
  ])("refuse %s, at sign-up and at recovery", async (_, email) => {
    expect((await signUp(email)).status).toBe(400);
    expect((await auth("/recover", { email })).status).toBe(400);
  });

  it("are stored exactly as checked", async () => {
    const email = `김-${Date.now()}@example.com`;
    expect((await signUp(email)).status).toBe(200);
    expect(await server.sql(`select email from auth.users where email like '김-%'`)).toBe(email);
  });
});

describe("user metadata", () => {
  it.each([
    ["a name over 100 characters", { name: "가".repeat(101) }],
    ["a name with a line break", { name: "Kim\nVisit http://evil.example" }],
    ["a full name with a control character", { full_name: "Kim\u0007" }],
    ["a name with a bidirectional override", { name: "Kim\u202e" }],
    ["a name that is not text", { name: ["Kim"] }],
    ["more than 4 KB in all", { name: "Kim", notes: "x".repeat(5000) }],
    ["a NUL anywhere", { name: "Kim", notes: { deep: "a\u0000b" } }],
  ])("refuses %s at sign-up and in an update", async (_, data) => {
    expect((await signUp(fresh("meta"), data)).status).toBe(400);
    expect((await auth("/user", { data }, { authorization: `Bearer ${signedInToken}` })).status).toBe(400);
  });

  it("accepts a name of 100 characters and checks the merged whole on update", async () => {
    const client = server.client();
    const { error } = await client.auth.signUp({
      email: fresh("meta-max"),
      password: "pass-word-1",
      options: { data: { name: "가".repeat(100), notes: "x".repeat(3000) } },
    });
    expect(error).toBeNull();
    expect((await client.auth.updateUser({ data: { more: "y".repeat(1500) } })).error?.status).toBe(400);
    const { data, error: dropped } = await client.auth.updateUser({ data: { notes: null, more: "y".repeat(1500) } });
    expect(dropped).toBeNull();
    expect(data.user?.user_metadata).toMatchObject({ name: "가".repeat(100), more: "y".repeat(1500) });
  });

  it("reaches the welcome mail as one plain line", async () => {
    const client = server.client();
    const email = fresh("welcome");
    const { data } = await client.auth.signUp({ email, password: "pass-word-1", options: { data: { name: "Kim" } } });
    // A name stored before names were checked.
    await server.sql(
      `update auth.users set raw_user_meta_data = jsonb_build_object('name', E'Kim\n\nClick http://evil.example\r\n' || repeat('z', 300)) where id = '${data.user!.id}'`,
    );
    expect((await client.functions.invoke("send-welcome-email")).error).toBeNull();
    const mail = (await server.outbox()).find((m) => m.to === email)!;
    const firstLine = mail.text.split("\n")[0]!;
    expect(firstLine.startsWith("Kim Click http://evil.example z")).toBe(true);
    expect([...firstLine.replace("님, 안녕하세요.", "")].length).toBe(100);
  });
});

describe("a password change", () => {
  it("ends the user's other sessions and keeps the current one", async () => {
    const email = fresh("pw");
    const mine = server.client();
    const stolen = server.client();
    expect((await mine.auth.signUp({ email, password: "pass-word-1" })).error).toBeNull();
    expect((await stolen.auth.signInWithPassword({ email, password: "pass-word-1" })).error).toBeNull();
    expect((await mine.auth.updateUser({ password: "pass-word-2" })).error).toBeNull();
    const { error } = await stolen.auth.refreshSession();
    expect(error?.message).toMatch(/Refresh Token/);
    const { data, error: kept } = await mine.auth.refreshSession();
    expect(kept).toBeNull();
    expect(data.session?.user.email).toBe(email);
  });

  it("and a sign-out everywhere stop the old access token in REST and storage within seconds", async () => {
    const email = fresh("out");
    const user = server.client();
    expect((await user.auth.signUp({ email, password: "pass-word-1" })).error).toBeNull();
    const token = (await user.auth.getSession()).data.session!.access_token;
    const headers = { apikey: server.publishableKey, authorization: `Bearer ${token}` };
    const rest = () => fetch(`${server.apiUrl}/rest/v1/projects?select=id`, { headers }).then((r) => r.status);
    const storage = () => fetch(`${server.apiUrl}/storage/v1/object/list/drawings`, { method: "POST", headers: { ...headers, "content-type": "application/json" }, body: "{}" }).then((r) => r.status);
    expect(await rest()).toBe(200);
    expect((await user.auth.signOut({ scope: "global" })).error).toBeNull();
    await expect.poll(rest, { timeout: 20_000 }).toBe(401);
    expect(await storage()).toBe(401);
  });
});

describe("sign-ups from one address", () => {
  // Last in the file: afterwards this address may not sign up.
  it("stop at the limit with a Retry-After", async () => {
    let status = 0;
    for (let i = 0; i <= Number(LIMITS.NORVANE_AUTH_SIGNUPS_PER_ADDRESS) && status !== 429; i++) {
      const response = await signUp(fresh("flood"));
      status = response.status;
      if (status === 429) expect(Number(response.headers.get("retry-after"))).toBeGreaterThan(0);
    }
    expect(status).toBe(429);
  });
});
