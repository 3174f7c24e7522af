// The desktop shell in a real window under a private Xvfb: start-up, client routes, the
// script bridge's permission checks, single instance and a failed start-up.
import { spawn, execFileSync, type ChildProcess } from "node:child_process";
import { createHash } from "node:crypto";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { createServer as createHttpsServer } from "node:https";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

const root = resolve(import.meta.dirname, "../..");
// The test build obeys the NORVANE_SHELL_* switches; the shipped program must ignore them.
const shellBin = process.env.NORVANE_SHELL_TEST_BIN ?? join(root, "build/native/shell/norvane-test");
const releaseBin = process.env.NORVANE_SHELL_BIN ?? join(root, "build/native/shell/norvane");
const webDist = process.env.NORVANE_WEB_DIST ?? join(root, "build/web");
const TITLE = "노르베인 — 한국형 건설 도면 마크업·협업 플랫폼";

let work: string;
let display: string;
let xvfb: ChildProcess;
const running: ChildProcess[] = [];

function sleep(ms: number): Promise<void> {
  return new Promise((done) => setTimeout(done, ms));
}

async function waitFor<T>(what: string, probe: () => T | undefined, timeoutMs = 60_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = probe();
    if (value !== undefined) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

function startXvfb(): Promise<{ server: ChildProcess; display: string }> {
  return new Promise((done, fail) => {
    const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    let text = "";
    server.stdio[3]!.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes("\n")) done({ server, display: `:${text.trim()}` });
    });
    server.on("exit", (code) => fail(new Error(`Xvfb exited with ${code}`)));
  });
}

interface Session {
  home: string;
  runtime: string;
  env: NodeJS.ProcessEnv;
}

// A private HOME and runtime folder, so instance locks and app data never meet other runs.
function session(name: string, extra: NodeJS.ProcessEnv = {}): Session {
  const home = join(work, name, "home");
  const runtime = join(work, name, "runtime");
  mkdirSync(home, { recursive: true });
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const env: NodeJS.ProcessEnv = {
    PATH: process.env.PATH,
    DISPLAY: display,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CACHE_HOME: join(home, ".cache"),
    NO_AT_BRIDGE: "1",
    ...extra,
  };
  return { home, runtime, env };
}

function launch(s: Session, args: string[] = [], bin = shellBin): ChildProcess & { stderrText: string } {
  const child = spawn(bin, args, { env: s.env, stdio: ["ignore", "ignore", "pipe"] }) as ChildProcess & {
    stderrText: string;
  };
  child.stderrText = "";
  child.stderr!.on("data", (chunk: Buffer) => (child.stderrText += chunk.toString()));
  running.push(child);
  return child;
}

function exited(child: ChildProcess, timeoutMs = 20_000): Promise<number | null> {
  if (child.exitCode !== null) return Promise.resolve(child.exitCode);
  return new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error("the shell did not exit")), timeoutMs);
    child.on("exit", (code) => {
      clearTimeout(timer);
      done(code);
    });
  });
}

async function stop(child: ChildProcess): Promise<number | null> {
  if (child.exitCode !== null || child.signalCode !== null) return child.exitCode;
  child.kill("SIGTERM");
  return exited(child).catch(() => {
    child.kill("SIGKILL");
    return null;
  });
}

function xdotool(...args: string[]): string {
  try {
    return execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display }, encoding: "utf8" }).trim();
  } catch {
    return ""; // a search that finds nothing exits 1
  }
}

function shellWindows(): string[] {
  return xdotool("search", "--onlyvisible", "--class", "norvane").split("\n").filter(Boolean);
}

// Types `path` into a GTK file dialog as a user would, again while the dialog stays open
// (keys sent before it is ready are lost; no window manager runs here to focus it).
async function answerFileDialog(dialog: string, path: string, answered: () => boolean): Promise<void> {
  const deadline = Date.now() + 60_000;
  while (!answered() && Date.now() < deadline) {
    if (shellWindows().includes(dialog)) {
      xdotool("windowfocus", "--sync", dialog);
      xdotool("key", "ctrl+l");
      await sleep(200);
      xdotool("key", "ctrl+a");
      xdotool("type", "--delay", "10", path);
      await sleep(200);
      xdotool("key", "Return");
    }
    for (let i = 0; i < 30 && !answered(); i++) await sleep(100);
  }
}

// Answers the file dialog the page opens while `pending` runs.
async function answerDialogOf(pending: Promise<unknown>, path: string): Promise<void> {
  let settled = false;
  const settle = () => (settled = true);
  pending.then(settle, settle);
  const main = await waitFor("the window", () => shellWindows()[0]);
  const dialog = await waitFor("the file dialog", () => shellWindows().find((id) => id !== main));
  await answerFileDialog(dialog, path, () => settled);
}

// Runs `body` (an async function body) in the page of a fresh window and returns its result.
async function runInPage(s: Session, body: string, bin = shellBin): Promise<{ child: ReturnType<typeof launch>; result: any }> {
  const script = join(s.home, "..", "page-script.js");
  const resultFile = join(s.home, "..", "page-result.json");
  writeFileSync(script, body);
  rmSync(resultFile, { force: true });
  s.env.NORVANE_SHELL_TEST_SCRIPT = script;
  s.env.NORVANE_SHELL_TEST_RESULT = resultFile;
  const child = launch(s, [], bin);
  const text = await waitFor("the page script's result", () =>
    existsSync(resultFile) ? readFileSync(resultFile, "utf8") : child.exitCode !== null ? "exited" : undefined,
  );
  if (text === "exited") throw new Error(`the shell exited early: ${child.stderrText}`);
  return { child, result: JSON.parse(text) };
}

beforeAll(async () => {
  work = mkdtempSync(join(tmpdir(), "norvane-desktop-"));
  ({ server: xvfb, display } = await startXvfb());
});

// A failed test must not leave its windows behind for the next test to count.
afterEach(async () => {
  for (const child of running.splice(0)) await stop(child);
  await waitFor("the windows to close", () => (shellWindows().length === 0 ? true : undefined), 10_000).catch(() => undefined);
});

afterAll(async () => {
  for (const child of running) await stop(child);
  xvfb?.kill("SIGTERM");
  // The web view's helper processes may still be writing caches for a moment.
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

describe("desktop shell", () => {
  it("exits with 101, one error line and no window when the context cannot be built", async () => {
    const child = launch(session("fault", { NORVANE_SHELL_FAULT: "context" }), ["--ignored"]);
    expect(await exited(child)).toBe(101);
    expect(child.stderrText.trim().split("\n")).toHaveLength(1);
    expect(child.stderrText).toMatch(/failed to build the generated application context/);
    expect(shellWindows()).toEqual([]);
  });

  it("ships a program that ignores the test switches", async () => {
    const s = session("release", { NORVANE_SHELL_FAULT: "context" });
    const script = join(work, "release", "page-script.js");
    const resultFile = join(work, "release", "page-result.json");
    writeFileSync(script, `return "ran";`);
    s.env.NORVANE_SHELL_TEST_SCRIPT = script;
    s.env.NORVANE_SHELL_TEST_RESULT = resultFile;
    const child = launch(s, [], releaseBin);
    await waitFor("the window", () => (shellWindows().length === 1 ? true : undefined));
    await sleep(3000); // the page has long loaded: a script run would have answered by now
    expect(existsSync(resultFile)).toBe(false);
    expect(child.exitCode).toBeNull();
    expect(await stop(child)).toBe(0);
  });

  it("reads and writes app data on a first run whose home folder is reached through a link", async () => {
    const s = session("linked");
    const realHome = join(work, "linked", "real-home");
    mkdirSync(realHome);
    const linkedHome = join(work, "linked", "home-link");
    symlinkSync(realHome, linkedHome);
    s.env.HOME = linkedHome;
    s.env.XDG_DATA_HOME = join(linkedHome, ".local/share");
    s.env.XDG_CACHE_HOME = join(linkedHome, ".cache");
    const target = join(linkedHome, ".local/share/com.norvane.desktop/first.txt");
    const { child, result } = await runInPage(
      s,
      `const bridge = window.__NORVANE__;
       const path = ${JSON.stringify(target)};
       await bridge.invoke("plugin:fs|write_file", new TextEncoder().encode("first run"),
         { headers: { path: encodeURIComponent(path) } });
       return new TextDecoder().decode(await bridge.invoke("plugin:fs|read_file", { path }));`,
    );
    expect(result).toBe("first run");
    expect(readFileSync(join(realHome, ".local/share/com.norvane.desktop/first.txt"), "utf8")).toBe("first run");
    await stop(child);
  });

  it("opens the window main on the embedded build and answers every client route with the entry document", async () => {
    const entryHtml = readFileSync(join(webDist, "index.html"), "utf8");
    const mainModule = /<script[^>]*type="module"[^>]*src="([^"]+)"/.exec(entryHtml)![1]!;
    let outsideRequests = 0;
    const outside = createServer((_request, response) => {
      outsideRequests++;
      response.setHeader("Access-Control-Allow-Origin", "*");
      response.end("reached");
    });
    await new Promise<void>((done) => outside.listen(0, "127.0.0.1", done));
    const outsidePort = (outside.address() as { port: number }).port;
    const { child, result } = await runInPage(
      session("window"),
      `
      let outside;
      try { outside = await (await fetch("http://127.0.0.1:${outsidePort}/")).text(); }
      catch (error) { outside = "refused"; }
      const entry = await (await fetch("/index.html")).text();
      const routes = {};
      for (const path of ["/local", "/local/", "/projects/p-1/sheets/s-9/editor", "/og-missing.png"]) {
        const response = await fetch(path);
        routes[path] = { same: (await response.text()) === entry, type: response.headers.get("content-type") };
      }
      const module = await fetch("${mainModule}");
      // The application's own start-up has run once the root element carries the theme.
      let theme = null;
      for (let i = 0; i < 100 && !(theme = document.documentElement.getAttribute("data-theme")); i++) {
        await new Promise((done) => setTimeout(done, 100));
      }
      return {
        theme,
        outside,
        secure: isSecureContext,
        origin: location.origin,
        routes,
        policy: (await fetch("/local")).headers.get("content-security-policy"),
        moduleType: module.headers.get("content-type"),
        moduleText: await module.text(),
      };`,
    );
    const [window] = await waitFor("the window", () => (shellWindows().length ? shellWindows() : undefined));
    expect(xdotool("getwindowname", window!)).toBe(TITLE);
    expect(xdotool("getwindowgeometry", window!)).toMatch(/Geometry: 1400x900/);

    expect(result.theme).toBe("light");
    expect(result.secure).toBe(true);
    expect(result.origin).toBe("norvane://localhost");
    for (const route of Object.values(result.routes) as { same: boolean; type: string }[]) {
      expect(route).toEqual({ same: true, type: "text/html; charset=utf-8" });
    }
    const moduleBytes = readFileSync(join(webDist, mainModule));
    expect(result.moduleText).toBe(moduleBytes.toString("utf8"));
    expect(result.moduleType).toBe("text/javascript; charset=utf-8");
    const hash = createHash("sha256").update(moduleBytes).digest("base64");
    const scriptSrc = (result.policy as string).split(";").map((part) => part.trim()).find((part) => part.startsWith("script-src "));
    expect(scriptSrc).toMatch(/^script-src 'self' 'wasm-unsafe-eval' /);
    expect(scriptSrc).toContain(`'sha256-${hash}'`);
    // Each inline block of the built entry document (its structured data) is admitted by its hash.
    const inline = [...entryHtml.matchAll(/<script(?![^>]*\ssrc=)[^>]*>([\s\S]*?)<\/script>/g)].map((m) => m[1]!);
    expect(inline).toHaveLength(1);
    for (const library of ["react", "supabase"]) expect(entryHtml).toMatch(new RegExp(`<link rel="modulepreload"[^>]*/assets/${library}-`));
    for (const block of inline) expect(scriptSrc).toContain(`'sha256-${createHash("sha256").update(block).digest("base64")}'`);
    expect(result.policy).toContain("frame-ancestors 'none'");
    // The policy admits only the page's own origin, the backend and the product origin.
    expect(result.outside).toBe("refused");
    expect(outsideRequests).toBe(0);
    outside.close();
    await stop(child);
  });

  it("hands a second launch over to the running window and leaves one window", async () => {
    const s = session("single");
    const first = launch(s);
    await waitFor("the first window", () => (shellWindows().length === 1 ? true : undefined));
    for (let i = 0; i < 2; i++) {
      const second = launch(s, ["/tmp/some-plan.pdf", "--flag"]);
      expect(await exited(second)).toBe(0);
    }
    expect(shellWindows()).toHaveLength(1);
    expect(first.exitCode).toBeNull();
    expect(await stop(first)).toBe(0); // SIGTERM ends it like closing the window
    expect(shellWindows()).toEqual([]);
  });

  it("carries out granted commands for the page and refuses the rest", async () => {
    const s = session("bridge");
    const appData = join(s.home, ".local/share/com.norvane.desktop");
    mkdirSync(join(s.home, ".ssh"), { recursive: true });
    writeFileSync(join(s.home, ".ssh/id_ed25519"), "private key");
    const { child, result } = await runInPage(
      s,
      `
      const bridge = window.__NORVANE__;
      const attempt = async (command, args, options) => {
        try { return { ok: true, value: await bridge.invoke(command, args, options) }; }
        catch (error) { return { ok: false, error: String(error) }; }
      };
      const target = ${JSON.stringify(join(appData, "notes/../report.bin"))};
      const written = await attempt("plugin:fs|write_file", new Uint8Array([0, 1, 2, 255]),
        { headers: { path: encodeURIComponent(target), options: JSON.stringify(undefined) } });
      const read = await attempt("plugin:fs|read_file", { path: target });
      return {
        internals: window.__NORVANE_INTERNALS__ === bridge,
        version: await attempt("plugin:app|version", {}),
        written,
        read: read.ok ? Array.from(new Uint8Array(read.value)) : read,
        privateKey: await attempt("plugin:fs|read_file", { path: ${JSON.stringify(join(s.home, ".ssh/id_ed25519"))} }),
        remove: await attempt("plugin:fs|remove", { path: target }),
        unsupported: await attempt("plugin:window|title", {}),
        close: await attempt("plugin:resources|close", { rid: 12345 }),
        check: await attempt("plugin:updater|check", {}),
        installFirst: await attempt("plugin:updater|install", { updateRid: 1, bytesRid: 2 }),
        channelOrder: (() => {
          const seen = [];
          const channel = new bridge.Channel((message) => seen.push(message));
          bridge.deliver(channel.id, 1, "Progress");
          bridge.deliver(channel.id, 0, "Started");
          bridge.deliver(channel.id, 2, "Finished");
          return seen;
        })(),
      };`,
    );
    expect(result.internals).toBe(true);
    expect(result.version).toEqual({ ok: true, value: "0.0.15" });
    expect(result.written).toEqual({ ok: true, value: null });
    expect(result.read).toEqual([0, 1, 2, 255]);
    expect(readFileSync(join(appData, "report.bin"))).toEqual(Buffer.from([0, 1, 2, 255]));
    expect(result.privateKey.ok).toBe(false);
    expect(result.privateKey.error).toMatch(/outside the file scope/);
    expect(result.remove.ok).toBe(false);
    expect(result.remove.error).toMatch(/plugin:fs\|remove not allowed/);
    expect(result.unsupported.ok).toBe(false);
    expect(result.unsupported.error).toMatch(/unsupported command/);
    expect(result.close).toEqual({ ok: true, value: null });
    expect(result.check.ok).toBe(false); // no https update origin is reachable from here
    expect(result.installFirst).toEqual({ ok: false, error: "Update.install called before Update.download" });
    expect(result.channelOrder).toEqual(["Started", "Progress", "Finished"]);
    await stop(child);
  });

  it("checks, downloads, verifies and swaps in a signed update from an HTTPS origin", async () => {
    const s = session("update");
    const dir = join(work, "update");
    const run = (command: string, ...args: string[]) => execFileSync(command, args, { cwd: dir, stdio: "pipe" });
    // A certificate authority made for this test only, and a server certificate for 127.0.0.1.
    const ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
    run("openssl", "req", "-x509", ...ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Norvane test authority");
    run("openssl", "req", ...ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1");
    writeFileSync(join(dir, "san.ext"), "subjectAltName=IP:127.0.0.1\n");
    run("openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
      "-out", "server.pem", "-days", "2", "-extfile", "san.ext");
    // The update (any Linux executable will do) signed with a key made here.
    run("minisign", "-G", "-W", "-p", "update.pub", "-s", "update.key");
    copyFileSync("/bin/true", join(dir, "norvane-9.9.9"));
    run("minisign", "-S", "-s", "update.key", "-m", "norvane-9.9.9");
    const updateBytes = readFileSync(join(dir, "norvane-9.9.9"));
    const publicKey = readFileSync(join(dir, "update.pub"), "utf8").trim().split("\n")[1]!;

    const server = createHttpsServer({ key: readFileSync(join(dir, "server.key")), cert: readFileSync(join(dir, "server.pem")) }, (request, response) => {
      if (request.url === "/releases/beta/latest.json") {
        const url = `https://127.0.0.1:${(server.address() as { port: number }).port}/norvane-9.9.9`;
        const signature = readFileSync(join(dir, "norvane-9.9.9.minisig"), "utf8");
        response.setHeader("Content-Type", "application/json");
        response.end(JSON.stringify({ version: "9.9.9", notes: "현장 수정", pub_date: "2026-12-01T00:00:00Z", platforms: { "linux-x86_64": { url, signature } } }));
      } else if (request.url === "/norvane-9.9.9") {
        response.setHeader("Content-Length", updateBytes.length);
        response.end(updateBytes);
      } else response.writeHead(404).end();
    });
    await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
    // The swap replaces the running executable: run a copy of it.
    const installed = join(dir, "bin", "norvane-test");
    mkdirSync(join(dir, "bin"));
    copyFileSync(shellBin, installed);
    chmodSync(installed, 0o755);
    s.env.NORVANE_SHELL_TEST_WEB_ORIGIN = `https://127.0.0.1:${(server.address() as { port: number }).port}`;
    s.env.NORVANE_SHELL_TEST_UPDATE_KEY = publicKey;
    s.env.NORVANE_SHELL_TEST_UPDATE_AUTHORITY = join(dir, "ca.pem");
    try {
      const { child, result } = await runInPage(
        s,
        `const bridge = window.__NORVANE__;
         const update = await bridge.invoke("plugin:updater|check", {});
         const events = [];
         const channel = new bridge.Channel((message) => events.push(message.event));
         const bytesRid = await bridge.invoke("plugin:updater|download", { rid: update.rid, onEvent: channel });
         await bridge.invoke("plugin:updater|install", { updateRid: update.rid, bytesRid });
         return { version: update.version, current: update.currentVersion, notes: update.body, events };`,
        installed,
      );
      expect(result).toMatchObject({ version: "9.9.9", current: "0.0.15", notes: "현장 수정" });
      expect(result.events[0]).toBe("Started");
      expect(result.events.at(-1)).toBe("Finished");
      expect(readFileSync(installed).equals(updateBytes)).toBe(true);
      expect(statSync(installed).mode & 0o111).not.toBe(0);
      await stop(child);
    } finally {
      server.close();
    }
  });

  it("restarts itself in place when the page asks, taking over its own instance lock", async () => {
    const s = session("restart");
    const marker = join(s.home, ".local/share/com.norvane.desktop/restart-marker");
    const { child, result } = await runInPage(
      s,
      `const bridge = window.__NORVANE__;
       const marker = ${JSON.stringify(marker)};
       try {
         return { before: new TextDecoder().decode(await bridge.invoke("plugin:fs|read_file", { path: marker })) };
       } catch {
         await bridge.invoke("plugin:fs|write_file", new TextEncoder().encode("first run"),
           { headers: { path: encodeURIComponent(marker) } });
         await bridge.invoke("plugin:process|restart", {});
         return { restartReturned: true };
       }`,
    );
    expect(result).toEqual({ before: "first run" });
    expect(child.exitCode).toBeNull();
    expect(await waitFor("one window", () => (shellWindows().length === 1 ? shellWindows() : undefined))).toHaveLength(1);
    await stop(child);
  });

  it("lets the page's pagehide handlers run before a restart", async () => {
    const s = session("restart-unload");
    const { child, result } = await runInPage(
      s,
      `const saved = localStorage.getItem("unsaved-draft");
       if (saved !== null) return { saved };
       addEventListener("pagehide", () => localStorage.setItem("unsaved-draft", "도면 A-101 메모"));
       await window.__NORVANE__.invoke("plugin:process|restart", {});
       return { restartReturned: true };`,
    );
    expect(result).toEqual({ saved: "도면 A-101 메모" });
    await stop(child);
  });

  it("lets the page read a file the user picked in the open dialog, wherever it lies", async () => {
    const s = session("dialog");
    const picked = join(work, "dialog", "site drawings", "plan.pdf");
    mkdirSync(join(work, "dialog", "site drawings"), { recursive: true });
    writeFileSync(picked, "%PDF-1.7 plan");
    const pending = runInPage(
      s,
      `
      const bridge = window.__NORVANE__;
      const path = await bridge.invoke("plugin:dialog|open",
        { options: { filters: [{ name: "PDF", extensions: ["pdf"] }], multiple: false } });
      const bytes = new Uint8Array(await bridge.invoke("plugin:fs|read_file", { path }));
      let sibling;
      try { await bridge.invoke("plugin:fs|read_file", { path: path.replace("plan.pdf", "other.pdf") }); sibling = "read"; }
      catch (error) { sibling = String(error); }
      return { path, text: new TextDecoder().decode(bytes), sibling };`,
    );
    await answerDialogOf(pending, picked);
    const { child, result } = await pending;
    expect(result).toEqual({ path: picked, text: "%PDF-1.7 plan", sibling: expect.stringMatching(/outside the file scope/) });
    await stop(child);
  });

  it("lets the page write the file the user named in the save dialog, and nothing beside it", async () => {
    const folder = join(work, "save", "exports");
    mkdirSync(folder, { recursive: true });
    const target = join(folder, "plan-marked.pdf");
    const pending = runInPage(
      session("save"),
      `
      const bridge = window.__NORVANE__;
      const path = await bridge.invoke("plugin:dialog|save", { options: { defaultPath: "plan-marked.pdf" } });
      const write = (to) => bridge.invoke("plugin:fs|write_file", new TextEncoder().encode("%PDF-1.7 marked"),
        { headers: { path: encodeURIComponent(to), options: "{}" } });
      await write(path);
      let beside;
      try { await write(path.replace("plan-marked.pdf", "beside.pdf")); beside = "written"; }
      catch (error) { beside = String(error); }
      return { path, beside };`,
    );
    await answerDialogOf(pending, target);
    const { child, result } = await pending;
    expect(result).toEqual({ path: target, beside: expect.stringMatching(/outside the file scope/) });
    expect(readFileSync(target, "utf8")).toBe("%PDF-1.7 marked");
    expect(existsSync(join(folder, "beside.pdf"))).toBe(false);
    await stop(child);
  });

  it("sends links that open a new window to the system browser", async () => {
    const s = session("links");
    const shim = join(work, "links", "bin");
    const opened = join(work, "links", "opened.txt");
    mkdirSync(shim, { recursive: true });
    writeFileSync(join(shim, "xdg-open"), `#!/bin/sh\nprintf '%s' "$1" > '${opened}'\n`, { mode: 0o755 });
    s.env.PATH = `${shim}:${process.env.PATH}`;
    const { child } = await runInPage(
      s,
      `document.body.innerHTML = '<a href="https://example.test/help?q=1" target="_blank" ' +
         'style="position:fixed;inset:0;display:block">help</a>';
       return "ready";`,
    );
    const main = await waitFor("the window", () => shellWindows()[0]);
    xdotool("mousemove", "--window", main, "700", "450");
    xdotool("click", "1");
    expect(await waitFor("xdg-open", () => (existsSync(opened) ? readFileSync(opened, "utf8") : undefined))).toBe(
      "https://example.test/help?q=1",
    );
    expect(shellWindows()).toEqual([main]);
    await stop(child);
  });

  it("saves a page download where the user says in the save dialog", async () => {
    const s = session("download");
    const target = join(work, "download", "takeoff-saved.pdf");
    const { child } = await runInPage(
      s,
      `const link = document.createElement("a");
       link.href = URL.createObjectURL(new Blob([new Uint8Array([37, 80, 68, 70, 45])], { type: "application/pdf" }));
       link.download = "takeoff.pdf";
       document.body.append(link);
       link.click();
       return "clicked";`,
    );
    const main = await waitFor("the window", () => shellWindows()[0]);
    const dialog = await waitFor("the save dialog", () => shellWindows().find((id) => id !== main));
    await answerFileDialog(dialog, target, () => existsSync(target));
    const saved = await waitFor("the saved file", () =>
      existsSync(target) && readFileSync(target).length === 5 ? readFileSync(target, "latin1") : undefined,
    );
    expect(saved).toBe("%PDF-");
    expect(shellWindows()).toEqual([main]);
    await stop(child);
  });

  it("gives a remote page shown in the window no bridge and no commands", async () => {
    const reports: unknown[] = [];
    const server: Server = createServer((request, response) => {
      if (request.method === "POST") {
        let body = "";
        request.on("data", (chunk) => (body += chunk));
        request.on("end", () => {
          reports.push(JSON.parse(body));
          response.end();
        });
        return;
      }
      response.setHeader("Content-Type", "text/html; charset=utf-8");
      response.end(`<!doctype html><script>
        (async () => {
          const report = { bridge: typeof window.__NORVANE__, internals: typeof window.__NORVANE_INTERNALS__ };
          try {
            const answer = await fetch("norvane://localhost/__ipc/" + encodeURIComponent("plugin:app|version"),
              { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" });
            report.ipc = answer.status + " " + await answer.text();
          } catch (error) { report.ipc = "failed: " + error; }
          await fetch("/report", { method: "POST", body: JSON.stringify(report) });
        })();
      </script>`);
    });
    await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
    const address = server.address() as { port: number };
    try {
      const { child } = await runInPage(
        session("remote"),
        `setTimeout(() => { location.href = "http://127.0.0.1:${address.port}/"; }, 0); return "navigating";`,
      );
      const [report] = await waitFor("the remote page's report", () => (reports.length ? reports : undefined));
      expect(report).toMatchObject({ bridge: "undefined", internals: "undefined" });
      expect((report as { ipc: string }).ipc).not.toMatch(/^200/);
      await stop(child);
    } finally {
      server.close();
    }
  });
});
