// Webhook subscriptions of organisation agents: created through "outbox-dispatch" with a checked
// address and a secret answered once, fed by the project's ledger, delivered signed to a loopback
// receiver, retried on 5xx, disabled by a 410, and never sent to a non-public address or a redirect.
import { createHmac } from "node:crypto";
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";
import { createProject, signedUp, type MarkupPerson } from "./markups-fixture";

interface Received {
  headers: IncomingMessage["headers"];
  body: string;
  path: string;
}
let server: TestServer;
let receiver: Server;
let receiverUrl: string;
const received: Received[] = [];
// The status each path answers with; 302 points at /elsewhere.
const answers = new Map<string, number>();
let owner: MarkupPerson;
let stranger: MarkupPerson;
let projectId: string;

beforeAll(async () => {
  receiver = createServer((request, response) => {
    let body = "";
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      received.push({ headers: request.headers, body, path: request.url ?? "" });
      const status = answers.get(request.url ?? "") ?? 200;
      response.writeHead(status, status === 302 ? { location: "/elsewhere" } : {});
      response.end("ok");
    });
  });
  await new Promise<void>((done) => receiver.listen(0, "127.0.0.1", done));
  receiverUrl = `http://127.0.0.1:${(receiver.address() as AddressInfo).port}`;
  server = await startServer({ env: { NORVANE_WEBHOOK_ALLOW_LOOPBACK: "on" } });
  [owner, stranger] = await Promise.all([signedUp(server, "owner"), signedUp(server, "stranger")]);
  projectId = await createProject(owner, [], server);
}, 60_000);
afterAll(async () => {
  await server?.stop();
  await new Promise((done) => receiver?.close(done));
});

interface OrgAgent {
  agentId: string;
  credentialId: string;
}
async function orgAgent(person: MarkupPerson, project = projectId, kind = "organization"): Promise<OrgAgent> {
  const { data: agent } = await person.client.from("agents").insert({ name: "조직 봇" }).select("id").single();
  const agentId = (agent as { id: string }).id;
  await server.sql(`update public.agents set kind = '${kind}' where id = '${agentId}'`);
  await person.client.from("agent_project_grants").insert({ agent_id: agentId, project_id: project });
  const { data: token, error } = await person.client.rpc("create_api_token", {
    p_name: "웹훅", p_agent_id: agentId, p_scopes: ["changes:read"], p_ttl_hours: 720,
  });
  if (error) throw new Error(error.message);
  return { agentId, credentialId: (token as { id: string }).id };
}
const inAMonth = () => new Date(Date.now() + 30 * 86400_000).toISOString();
async function subscribe(person: MarkupPerson, agent: OrgAgent, fields: Record<string, unknown> = {}) {
  return person.client.functions.invoke("outbox-dispatch", {
    headers: { "x-norvane-operation": "create-subscription" },
    body: {
      project_id: projectId, agent_id: agent.agentId, credential_id: agent.credentialId, url: `${receiverUrl}/hook`,
      verb_filters: ["change.verified"], expires_at: inAMonth(), ...fields,
    },
  });
}
const statusOf = async (answer: { error: unknown }) =>
  answer.error ? ((answer.error as { context?: Response }).context?.status ?? 0) : 200;
const event = (verb = "change.verified") => server.sql(`select public.record_project_event('${projectId}', '${verb}', null)`);
const outboxOf = (subscription: string) =>
  server.sql(`select status || ':' || attempts from public.event_outbox where subscription_id = '${subscription}' order by created_at`);

describe("webhook subscriptions", () => {
  it("answers the secret once, keeps it sealed and lists the subscription without it", async () => {
    const agent = await orgAgent(owner);
    const answer = await subscribe(owner, agent, { url: `${receiverUrl}/listed` });
    expect(answer.error).toBeNull();
    const { subscription_id, secret } = answer.data as { subscription_id: string; secret: string };
    expect(secret).toMatch(/^whsec_[A-Za-z0-9_-]{43}$/);
    expect(await server.sql(`select count(*) from public.event_subscriptions where position(convert_to('${secret}', 'UTF8') in secret_cipher) > 0`)).toBe("0");
    const listed = await owner.client.rpc("list_event_subscriptions", { p_project_id: null });
    expect(listed.data).toEqual([expect.objectContaining({ subscription_id, status: "active", verb_filters: ["change.verified"] })]);
    expect(JSON.stringify(listed.data)).not.toContain(secret);
    expect((await stranger.client.rpc("list_event_subscriptions", { p_project_id: null })).data).toEqual([]);
    expect((await owner.client.from("event_subscriptions").select("id")).error).not.toBeNull();
    expect((await stranger.client.rpc("set_event_subscription_status", { p_subscription_id: subscription_id, p_status: "disabled" })).data).toBe(false);
    expect((await owner.client.rpc("set_event_subscription_status", { p_subscription_id: subscription_id, p_status: "revoked" })).data).toBe(true);
    expect((await owner.client.rpc("set_event_subscription_status", { p_subscription_id: subscription_id, p_status: "active" })).data).toBe(false);
  });

  it("refuses another's agent, a personal agent, a dead credential, an ungranted project, unknown events and long lives", async () => {
    const mine = await orgAgent(owner);
    const personal = await orgAgent(owner, projectId, "personal");
    const strangers = await orgAgent(stranger, await createProject(stranger, [], server));
    const revoked = await orgAgent(owner);
    await owner.client.rpc("revoke_api_token", { p_id: revoked.credentialId });
    const cases: [string, MarkupPerson, OrgAgent, Record<string, unknown>, number][] = [
      ["another's agent", owner, strangers, {}, 403],
      ["a stranger using my agent", stranger, mine, {}, 403],
      ["a personal agent", owner, personal, {}, 403],
      ["a revoked credential", owner, revoked, {}, 403],
      ["an ungranted project", owner, mine, { project_id: await createProject(owner, [], server) }, 403],
      ["delivery events", owner, mine, { verb_filters: ["delivery.sent"] }, 400],
      ["an unknown event", owner, mine, { verb_filters: ["secrets.dump"] }, 400],
      ["an expiry beyond a year", owner, mine, { expires_at: new Date(Date.now() + 400 * 86400_000).toISOString() }, 400],
    ];
    for (const [label, person, agent, fields, status] of cases) expect(await statusOf(await subscribe(person, agent, fields)), label).toBe(status);
    expect(await server.sql(`select count(*) from public.event_subscriptions where agent_id in ('${personal.agentId}', '${strangers.agentId}', '${revoked.agentId}')`)).toBe("0");
  });

  it.each([
    ["plain http to another host", "http://example.com/hook"],
    ["user info", "https://user:pw@example.com/hook"],
    ["a private address", "https://10.1.2.3/hook"],
    ["the metadata address", "https://169.254.169.254/latest"],
    ["a shared (CGNAT) address", "https://100.64.0.1/hook"],
    ["multicast", "https://224.0.0.1/hook"],
    ["a mapped IPv6 loopback", "https://[::ffff:10.0.0.1]/hook"],
    ["a link-local IPv6", "https://[fe80::1]/hook"],
    ["another scheme", "ftp://example.com/hook"],
  ])("refuses a webhook address with %s", async (_, url) => {
    const answer = await subscribe(owner, await orgAgent(owner), { url });
    expect(await statusOf(answer)).toBe(400);
  });
});

describe("webhook delivery", () => {
  async function subscribed(path: string) {
    const answer = await subscribe(owner, await orgAgent(owner), { url: `${receiverUrl}${path}` });
    expect(answer.error).toBeNull();
    return answer.data as { subscription_id: string; secret: string };
  }
  const deliveriesTo = (path: string) => received.filter((r) => r.path === path);

  it("signs each delivery and sends only the events asked for", async () => {
    const { subscription_id, secret } = await subscribed("/signed");
    await event("sheet.version_published");
    await event("change.verified");
    await expect.poll(() => deliveriesTo("/signed").length, { timeout: 20_000 }).toBe(1);
    const [delivery] = deliveriesTo("/signed");
    const timestamp = String(delivery!.headers["x-norvane-timestamp"]);
    const expected = "v1=" + createHmac("sha256", secret).update(`${timestamp}.${delivery!.body}`).digest("hex");
    expect(delivery!.headers["x-norvane-signature"]).toBe(expected);
    expect(delivery!.headers["x-norvane-event"]).toBe("change.verified");
    expect(JSON.parse(delivery!.body)).toMatchObject({ event: "change.verified", project_id: projectId, event_id: delivery!.headers["x-norvane-event-id"] });
    await expect.poll(() => outboxOf(subscription_id), { timeout: 20_000 }).toBe("delivered:1");
  });

  it("sends only the event families its token may read", async () => {
    const answer = await subscribe(owner, await orgAgent(owner), {
      url: `${receiverUrl}/scoped`, verb_filters: ["change.verified", "sheet.version_published"],
    });
    expect(answer.error).toBeNull();
    await event("sheet.version_published");
    await event("change.verified");
    await expect.poll(() => deliveriesTo("/scoped").map((d) => d.headers["x-norvane-event"]), { timeout: 20_000 }).toEqual(["change.verified"]);
    expect(await outboxOf((answer.data as { subscription_id: string }).subscription_id)).toBe("delivered:1");
  });

  it("stops with its owner's place in the project, whose agents lose their grant", async () => {
    const member = await signedUp(server, "member");
    await server.sql(`insert into public.project_members (project_id, user_id, role, status) values ('${projectId}', '${member.id}', 'editor', 'active')`);
    const agent = await orgAgent(member);
    const answer = await subscribe(member, agent, { url: `${receiverUrl}/departed` });
    expect(answer.error).toBeNull();
    await server.sql(`delete from public.project_members where project_id = '${projectId}' and user_id = '${member.id}'`);
    expect(await server.sql(`select count(*) from public.agent_project_grants where agent_id = '${agent.agentId}'`)).toBe("0");
    await event();
    expect(await outboxOf((answer.data as { subscription_id: string }).subscription_id)).toBe("");
  });

  it("retries after a 500 and delivers once the receiver answers", async () => {
    answers.set("/flaky", 500);
    const { subscription_id } = await subscribed("/flaky");
    await event();
    await expect.poll(() => outboxOf(subscription_id), { timeout: 20_000 }).toBe("pending:1");
    expect(await server.sql(`select next_attempt_at > now() + interval '20 seconds' from public.event_outbox where subscription_id = '${subscription_id}'`)).toBe("t");
    answers.set("/flaky", 200);
    await server.sql(`update public.event_outbox set next_attempt_at = now() where subscription_id = '${subscription_id}'`);
    await expect.poll(() => outboxOf(subscription_id), { timeout: 20_000 }).toBe("delivered:2");
    expect(deliveriesTo("/flaky")).toHaveLength(2);
  });

  it("disables the subscription on a 410 and records an escalation", async () => {
    answers.set("/gone", 410);
    const { subscription_id } = await subscribed("/gone");
    await event();
    await expect.poll(() => outboxOf(subscription_id), { timeout: 20_000 }).toBe("dead:1");
    const listed = await owner.client.rpc("list_event_subscriptions", { p_project_id: projectId });
    expect((listed.data as { subscription_id: string; status: string }[]).find((s) => s.subscription_id === subscription_id)?.status).toBe("disabled");
    expect(await server.sql(`select count(*) from public.project_events where verb = 'delivery.disabled' and subject_id = '${subscription_id}'`)).toBe("1");
  });

  it("does not follow a redirect", async () => {
    answers.set("/moved", 302);
    const { subscription_id } = await subscribed("/moved");
    await event();
    await expect.poll(() => outboxOf(subscription_id), { timeout: 20_000 }).toBe("dead:1");
    expect(deliveriesTo("/elsewhere")).toHaveLength(0);
  });
});
