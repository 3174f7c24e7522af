// The desktop shell in a real window under a private Xvfb: start-up, client routes, the
// script bridge's permission checks, single instance and a failed start-up.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { createServer as createHttpsServer } from "node:https";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { DesktopHarness, exited, releaseBin, shellBin, sleep, stop, waitFor, webDist } from "../support/desktop-window";

const h = new DesktopHarness();
const TITLE = "노르베인 — 한국형 건설 도면 마크업·협업 플랫폼";

beforeAll(() => h.start());
afterEach(() => h.closeWindows());
afterAll(() => h.finish());

describe("desktop shell", () => {
  it("exits with 101, one error line and no window when the context cannot be built", async () => {
    const child = h.launch(h.session("fault", { NORVANE_SHELL_FAULT: "context" }), ["--ignored"]);
    expect(await exited(child)).toBe(101);
    expect(child.stderrText.trim().split("\n")).toHaveLength(1);
    expect(child.stderrText).toMatch(/failed to build the generated application context/);
    expect(h.shellWindows()).toEqual([]);
  });

  it("ships a program that ignores the test switches", async () => {
    const s = h.session("release", { NORVANE_SHELL_FAULT: "context", NORVANE_SHELL_TEST_WEB_DIST: join(h.work, "no-such-build") });
    const script = join(h.work, "release", "page-script.js");
    const resultFile = join(h.work, "release", "page-result.json");
    writeFileSync(script, `return "ran";`);
    s.env.NORVANE_SHELL_TEST_SCRIPT = script;
    s.env.NORVANE_SHELL_TEST_RESULT = resultFile;
    const child = h.launch(s, [], releaseBin);
    await waitFor("the window", () => (h.shellWindows().length === 1 ? true : undefined));
    await sleep(3000); // the page has long loaded: a script run would have answered by now
    expect(existsSync(resultFile)).toBe(false);
    expect(child.exitCode).toBeNull();
    expect(await stop(child)).toBe(0);
  });

  it("reads and writes app data on a first run whose home folder is reached through a link", async () => {
    const s = h.session("linked");
    const realHome = join(h.work, "linked", "real-home");
    mkdirSync(realHome);
    const linkedHome = join(h.work, "linked", "home-link");
    symlinkSync(realHome, linkedHome);
    s.env.HOME = linkedHome;
    s.env.XDG_DATA_HOME = join(linkedHome, ".local/share");
    s.env.XDG_CACHE_HOME = join(linkedHome, ".cache");
    const target = join(linkedHome, ".local/share/com.norvane.desktop/first.txt");
    const { child, result } = await h.runInPage(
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
    const { child, result } = await h.runInPage(
      h.session("window"),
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
      // The window's files are its own: no offline worker stands between them and the page.
      let workers = 0;
      try { workers = (await navigator.serviceWorker?.getRegistrations())?.length ?? 0; } catch {}
      return {
        theme,
        workers,
        outside,
        secure: isSecureContext,
        origin: location.origin,
        routes,
        policy: (await fetch("/local")).headers.get("content-security-policy"),
        moduleType: module.headers.get("content-type"),
        moduleText: await module.text(),
        interfaceFont: [...document.fonts].find((face) => face.family === "Pretendard Variable")?.status,
      };`,
    );
    const [window] = await waitFor("the window", () => (h.shellWindows().length ? h.shellWindows() : undefined));
    expect(h.xdotool("getwindowname", window!)).toBe(TITLE);
    expect(h.xdotool("getwindowgeometry", window!)).toMatch(/Geometry: 1400x900/);

    expect(result.theme).toBe("light");
    expect(result.workers).toBe(0);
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
    expect(entryHtml).toContain('<link rel="preload" href="/fonts/PretendardVariable.woff2" as="font" type="font/woff2" crossorigin');
    expect(result.interfaceFont).toBe("loaded");
    for (const block of inline) expect(scriptSrc).toContain(`'sha256-${createHash("sha256").update(block).digest("base64")}'`);
    expect(result.policy).toContain("frame-ancestors 'none'");
    // The policy admits only the page's own origin, the backend and the product origin.
    expect(result.outside).toBe("refused");
    expect(outsideRequests).toBe(0);
    outside.close();
    await stop(child);
  });

  it("hands a second launch over to the running window and leaves one window", async () => {
    const s = h.session("single");
    const first = h.launch(s);
    await waitFor("the first window", () => (h.shellWindows().length === 1 ? true : undefined));
    for (let i = 0; i < 2; i++) {
      const second = h.launch(s, ["/tmp/some-plan.pdf", "--flag"]);
      expect(await exited(second)).toBe(0);
    }
    expect(h.shellWindows()).toHaveLength(1);
    expect(first.exitCode).toBeNull();
    expect(await stop(first)).toBe(0); // SIGTERM ends it like closing the window
    expect(h.shellWindows()).toEqual([]);
  });

  it("brings a hidden window back and gives it the focus when the program is launched again", async () => {
    const s = h.session("restore");
    const first = h.launch(s);
    const window = await waitFor("the first window", () => h.shellWindows()[0]);
    // Without a window manager, minimising is the window leaving the screen.
    h.xdotool("windowunmap", "--sync", window);
    await waitFor("the window hidden", () => (h.shellWindows().length === 0 ? true : undefined));
    expect(await exited(h.launch(s))).toBe(0);
    await waitFor("the window shown again", () => (h.shellWindows().includes(window) ? true : undefined));
    await waitFor("the window focused", () => (h.xdotool("getwindowfocus") === window ? true : undefined));
    expect(await stop(first)).toBe(0);
  });

  it("carries out granted commands for the page and refuses the rest", async () => {
    const s = h.session("bridge");
    const appData = join(s.home, ".local/share/com.norvane.desktop");
    mkdirSync(join(s.home, ".ssh"), { recursive: true });
    writeFileSync(join(s.home, ".ssh/id_ed25519"), "private key");
    const { child, result } = await h.runInPage(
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
    const s = h.session("update");
    const dir = join(h.work, "update");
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
      const { child, result } = await h.runInPage(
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
    const s = h.session("restart");
    const marker = join(s.home, ".local/share/com.norvane.desktop/restart-marker");
    const { child, result } = await h.runInPage(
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
    expect(await waitFor("one window", () => (h.shellWindows().length === 1 ? h.shellWindows() : undefined))).toHaveLength(1);
    await stop(child);
  });

  it("keeps running as the one instance when its program file is gone at restart", async () => {
    const s = h.session("restart-gone");
    const program = join(h.work, "restart-gone", "norvane-copy");
    copyFileSync(shellBin, program);
    chmodSync(program, 0o755);
    const go = join(s.home, ".local/share/com.norvane.desktop/go");
    const pending = h.runInPage(
      s,
      `const bridge = window.__NORVANE__;
       for (;;) {
         try { await bridge.invoke("plugin:fs|read_file", { path: ${JSON.stringify(go)} }); break; }
         catch { await new Promise((done) => setTimeout(done, 100)); }
       }
       try { await bridge.invoke("plugin:process|restart", {}); return { restarted: true }; }
       catch (error) { return { error: String(error), path: location.pathname }; }`,
      program,
    );
    await waitFor("the window", () => (h.shellWindows().length === 1 ? true : undefined));
    rmSync(program);
    mkdirSync(join(s.home, ".local/share/com.norvane.desktop"), { recursive: true });
    writeFileSync(go, "now");
    const { child, result } = await pending;
    expect(result).toMatchObject({ error: expect.stringMatching(/restart failed: .*norvane-copy/) });
    // The page was never left, and a later launch still hands over to this window.
    expect(result.path).not.toBe("blank");
    expect(await exited(h.launch(s))).toBe(0);
    expect(h.shellWindows()).toHaveLength(1);
    expect(child.exitCode).toBeNull();
    await stop(child);
  });

  it("lets the page's pagehide handlers run before a restart", async () => {
    const s = h.session("restart-unload");
    const { child, result } = await h.runInPage(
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
    const s = h.session("dialog");
    const picked = join(h.work, "dialog", "site drawings", "plan.pdf");
    mkdirSync(join(h.work, "dialog", "site drawings"), { recursive: true });
    writeFileSync(picked, "%PDF-1.7 plan");
    const pending = h.runInPage(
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
    await h.answerDialogOf(pending, picked);
    const { child, result } = await pending;
    expect(result).toEqual({ path: picked, text: "%PDF-1.7 plan", sibling: expect.stringMatching(/outside the file scope/) });
    await stop(child);
  });

  it("lets the page write the file the user named in the save dialog, and nothing beside it", async () => {
    const folder = join(h.work, "save", "exports");
    mkdirSync(folder, { recursive: true });
    const target = join(folder, "plan-marked.pdf");
    const pending = h.runInPage(
      h.session("save"),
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
    await h.answerDialogOf(pending, target);
    const { child, result } = await pending;
    expect(result).toEqual({ path: target, beside: expect.stringMatching(/outside the file scope/) });
    expect(readFileSync(target, "utf8")).toBe("%PDF-1.7 marked");
    expect(existsSync(join(folder, "beside.pdf"))).toBe(false);
    await stop(child);
  });

  it("sends links that open a new window to the system browser", async () => {
    const s = h.session("links");
    const shim = join(h.work, "links", "bin");
    const opened = join(h.work, "links", "opened.txt");
    mkdirSync(shim, { recursive: true });
    writeFileSync(join(shim, "xdg-open"), `#!/bin/sh\nprintf '%s' "$1" > '${opened}'\n`, { mode: 0o755 });
    s.env.PATH = `${shim}:${process.env.PATH}`;
    const { child } = await h.runInPage(
      s,
      `document.body.innerHTML = '<a href="https://example.test/help?q=1" target="_blank" ' +
         'style="position:fixed;inset:0;display:block">help</a>';
       return "ready";`,
    );
    const main = await waitFor("the window", () => h.shellWindows()[0]);
    h.xdotool("mousemove", "--window", main, "700", "450");
    h.xdotool("click", "1");
    expect(await waitFor("xdg-open", () => (existsSync(opened) ? readFileSync(opened, "utf8") : undefined))).toBe(
      "https://example.test/help?q=1",
    );
    expect(h.shellWindows()).toEqual([main]);
    await stop(child);
  });

  it("saves a page download where the user says in the save dialog", async () => {
    const s = h.session("download");
    const target = join(h.work, "download", "takeoff-saved.pdf");
    const { child } = await h.runInPage(
      s,
      `const link = document.createElement("a");
       link.href = URL.createObjectURL(new Blob([new Uint8Array([37, 80, 68, 70, 45])], { type: "application/pdf" }));
       link.download = "takeoff.pdf";
       document.body.append(link);
       link.click();
       return "clicked";`,
    );
    const main = await waitFor("the window", () => h.shellWindows()[0]);
    const dialog = await waitFor("the save dialog", () => h.shellWindows().find((id) => id !== main));
    await h.answerFileDialog(dialog, target, () => existsSync(target));
    const saved = await waitFor("the saved file", () =>
      existsSync(target) && readFileSync(target).length === 5 ? readFileSync(target, "latin1") : undefined,
    );
    expect(saved).toBe("%PDF-");
    // The dialog's window goes once the toolkit has destroyed it, a moment after the write.
    await waitFor("the dialog to close", () => (h.shellWindows().length === 1 ? true : undefined));
    expect(h.shellWindows()).toEqual([main]);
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
      const { child } = await h.runInPage(
        h.session("remote"),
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
