// Starts norvane-server on free loopback ports with a fresh data folder, for contract tests.
// One server per test file: start it in beforeAll, stop it in afterAll.
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { mkdtemp, readdir, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { createClient, type SupabaseClient, type SupabaseClientOptions } from "@supabase/supabase-js";
import WebSocket from "ws";

const repoRoot = resolve(import.meta.dirname, "../..");

export interface StartOptions {
  /** Extra NORVANE_* settings for this server. */
  env?: Record<string, string>;
}

export interface Mail {
  to: string;
  from: string;
  subject: string;
  text: string;
  created_at: string;
}

export interface TestServer {
  apiUrl: string;
  webOrigin: string;
  publishableKey: string;
  serviceKey: string;
  dataDir: string;
  /** The server's process id, to read its resource use. */
  pid: number;
  /** The official client against this server; sessions stay in memory. */
  client(options?: SupabaseClientOptions<"public">): SupabaseClient;
  /** Mails written to the outbox, oldest first. */
  outbox(): Promise<Mail[]>;
  /** Runs SQL as the database owner (private cluster only); rows as tab-separated lines. */
  sql(query: string): Promise<string>;
  /** The server's log so far (one line per request). */
  log(): string;
  /** Ends the server at once (SIGKILL), as a crash would; its data folder stays. */
  kill(): Promise<void>;
  /** Starts the server again on the same data folder and ports, after `kill`. */
  restart(): Promise<void>;
  stop(): Promise<void>;
}

export function serverBinary(): string {
  return process.env.NORVANE_SERVER_BIN ?? join(repoRoot, "build/native/server/norvane-server");
}

function waitForExit(child: ChildProcess, ms: number): Promise<boolean> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  return new Promise((done) => {
    const timer = setTimeout(() => done(false), ms);
    child.once("exit", () => {
      clearTimeout(timer);
      done(true);
    });
  });
}

const portOf = (url: string) => new URL(url).port;

// A server killed mid-shutdown leaves its database winding down on its own, still writing
// into the data folder; removing the folder under it fails, so wait for the postmaster.
async function waitForDatabaseExit(dataDir: string, ms: number): Promise<void> {
  const pid = Number((await readFile(join(dataDir, "postgres", "postmaster.pid"), "utf8").catch(() => "")).split("\n")[0]);
  if (!(pid > 0)) return;
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    const name = await readFile(`/proc/${pid}/comm`, "utf8").catch(() => "");
    if (name.trim() !== "postgres") return;
    await new Promise((done) => setTimeout(done, 100));
  }
}

interface Spawned {
  child: ChildProcess;
  address: { apiUrl: string; webOrigin: string };
  stderr: () => string;
}

async function spawnServer(dataDir: string, env: Record<string, string>): Promise<Spawned> {
  const child = spawn(serverBinary(), ["serve", "--data", dataDir], {
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr!.on("data", (chunk: Buffer) => {
    stderr += chunk.toString();
  });

  const address = await new Promise<{ apiUrl: string; webOrigin: string }>((done, fail) => {
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", (line) => {
      try {
        done(JSON.parse(line));
      } catch {
        fail(new Error(`norvane-server printed ${line}`));
      }
    });
    child.once("exit", (code) => fail(new Error(`norvane-server exited with ${code}:\n${stderr}`)));
  });
  return { child, address, stderr: () => stderr };
}

export async function startServer(options: StartOptions = {}): Promise<TestServer> {
  const dataDir = await mkdtemp(join(tmpdir(), "norvane-test-"));
  // A test machine is seldom idle: an AI request gets two minutes, not a user's 25 s. The OCR
  // thread limit is left to the server, which sets it itself (ax-capacity checks it).
  const env = { NORVANE_API_PORT: "0", NORVANE_WEB_PORT: "0", NORVANE_AX_TIME_BUDGET_MS: "120000", ...options.env };
  let running = await spawnServer(dataDir, env);
  const { address } = running;
  let earlierLog = "";

  const settings = JSON.parse(await readFile(join(dataDir, "settings.json"), "utf8"));
  const clientSettings = JSON.parse(await readFile(join(dataDir, "client-settings.json"), "utf8"));
  const publishableKey: string = options.env?.NORVANE_PUBLISHABLE_KEY ?? clientSettings.publishableKey;
  const serviceKey: string = options.env?.NORVANE_SERVICE_KEY ?? settings.NORVANE_SERVICE_KEY;

  return {
    ...address,
    publishableKey,
    serviceKey,
    dataDir,
    get pid() {
      return running.child.pid!;
    },
    client(clientOptions = {}) {
      return createClient(address.apiUrl, publishableKey, {
        ...clientOptions,
        auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false, ...clientOptions.auth },
        realtime: { transport: WebSocket as never, ...clientOptions.realtime },
      });
    },
    async outbox() {
      const folder = join(dataDir, "outbox");
      const names = (await readdir(folder)).filter((name) => name.endsWith(".json")).sort();
      return Promise.all(names.map(async (name) => JSON.parse(await readFile(join(folder, name), "utf8")) as Mail));
    },
    sql(query) {
      return new Promise((done, fail) =>
        execFile(
          "/usr/lib/postgresql/15/bin/psql",
          ["-h", join(dataDir, "run"), "-U", "norvane", "-d", "postgres", "-AtX", "-F", "\t", "-v", "ON_ERROR_STOP=1", "-c", query],
          (error, stdout, stderrText) => (error ? fail(new Error(stderrText || error.message)) : done(stdout.trimEnd())),
        ),
      );
    },
    log: () => earlierLog + running.stderr(),
    async kill() {
      running.child.kill("SIGKILL");
      await waitForExit(running.child, 5_000);
    },
    async restart() {
      earlierLog += running.stderr();
      running = await spawnServer(dataDir, { ...env, NORVANE_API_PORT: portOf(address.apiUrl), NORVANE_WEB_PORT: portOf(address.webOrigin) });
    },
    async stop() {
      const { child } = running;
      child.kill("SIGTERM");
      if (!(await waitForExit(child, 20_000))) {
        child.kill("SIGKILL");
        await waitForExit(child, 5_000);
      }
      await waitForDatabaseExit(dataDir, 30_000);
      await rm(dataDir, { recursive: true, force: true, maxRetries: 5 });
    },
  };
}
