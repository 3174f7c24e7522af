// The desktop shell in real windows under a private Xvfb: sessions with their own HOME,
// launching and stopping, the page-script switch, xdotool and answering GTK file dialogs.
import { spawn, execFileSync, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const root = resolve(import.meta.dirname, "../..");
// The test build obeys the NORVANE_SHELL_* switches; the shipped program must ignore them.
export const shellBin = process.env.NORVANE_SHELL_TEST_BIN ?? join(root, "build/native/shell/norvane-test");
export const releaseBin = process.env.NORVANE_SHELL_BIN ?? join(root, "build/native/shell/norvane");
export const webDist = process.env.NORVANE_WEB_DIST ?? join(root, "build/web");

export function sleep(ms: number): Promise<void> {
  return new Promise((done) => setTimeout(done, ms));
}

export async function waitFor<T>(what: string, probe: () => T | undefined, timeoutMs = 60_000): Promise<T> {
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

export interface Session {
  home: string;
  runtime: string;
  env: NodeJS.ProcessEnv;
}

export type ShellProcess = ChildProcess & { stderrText: string };

export function exited(child: ChildProcess, timeoutMs = 20_000): Promise<number | null> {
  if (child.exitCode !== null) return Promise.resolve(child.exitCode);
  return new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error("the shell did not exit")), timeoutMs);
    child.on("exit", (code) => {
      clearTimeout(timer);
      done(code);
    });
  });
}

export async function stop(child: ChildProcess): Promise<number | null> {
  if (child.exitCode !== null || child.signalCode !== null) return child.exitCode;
  child.kill("SIGTERM");
  return exited(child).catch(() => {
    child.kill("SIGKILL");
    return null;
  });
}

function processesWithHomeUnder(dir: string): number[] {
  const found: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let environ: string;
    try {
      environ = readFileSync(`/proc/${entry}/environ`, "latin1");
    } catch {
      continue; // gone meanwhile, or not ours
    }
    if (environ.split("\0").some((pair) => pair.startsWith(`HOME=${dir}/`))) found.push(Number(entry));
  }
  return found;
}

async function killProcessesWithHomeUnder(dir: string): Promise<void> {
  for (const pid of processesWithHomeUnder(dir)) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
  // A kill takes effect asynchronously; the folder is safe once none of them is left.
  await waitFor("the web view's helpers to exit", () => (processesWithHomeUnder(dir).length === 0 ? true : undefined), 20_000);
}

/** One private display per test file, and every window a test opens closed after it. */
// No window manager runs under the private Xvfb, so the close request is sent as one would:
// a WM_PROTOCOLS client message naming WM_DELETE_WINDOW, through libX11.
const REQUEST_CLOSE = `
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
w = int(sys.argv[1])
e = Event()
e.client.type = 33
e.client.window = w
e.client.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.client.format = 32
e.client.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, w, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
`;

export class DesktopHarness {
  work = "";
  display = "";
  private xvfb: ChildProcess | undefined;
  private readonly running: ChildProcess[] = [];

  async start(): Promise<void> {
    this.work = mkdtempSync(join(tmpdir(), "norvane-desktop-"));
    ({ server: this.xvfb, display: this.display } = await startXvfb());
  }

  // A failed test must not leave its windows behind for the next test to count.
  async closeWindows(): Promise<void> {
    for (const child of this.running.splice(0)) await stop(child);
    await waitFor("the windows to close", () => (this.shellWindows().length === 0 ? true : undefined), 10_000).catch(
      () => undefined,
    );
  }

  async finish(): Promise<void> {
    for (const child of this.running) await stop(child);
    this.xvfb?.kill("SIGTERM");
    if (!this.work) return;
    // The web view's helpers are not the shell's children and outlive it until their socket
    // closes, on a loaded machine for many seconds, writing caches into the folder meanwhile.
    await killProcessesWithHomeUnder(this.work);
    rmSync(this.work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }

  /** A private HOME and runtime folder, so instance locks and app data never meet other runs. */
  session(name: string, extra: NodeJS.ProcessEnv = {}): Session {
    const home = join(this.work, name, "home");
    const runtime = join(this.work, name, "runtime");
    mkdirSync(home, { recursive: true });
    mkdirSync(runtime, { recursive: true, mode: 0o700 });
    const env: NodeJS.ProcessEnv = {
      PATH: process.env.PATH,
      DISPLAY: this.display,
      HOME: home,
      XDG_RUNTIME_DIR: runtime,
      XDG_DATA_HOME: join(home, ".local/share"),
      XDG_CACHE_HOME: join(home, ".cache"),
      NO_AT_BRIDGE: "1",
      ...extra,
    };
    return { home, runtime, env };
  }

  launch(s: Session, args: string[] = [], bin = shellBin): ShellProcess {
    const child = spawn(bin, args, { env: s.env, stdio: ["ignore", "ignore", "pipe"] }) as ShellProcess;
    child.stderrText = "";
    child.stderr!.on("data", (chunk: Buffer) => (child.stderrText += chunk.toString()));
    this.running.push(child);
    return child;
  }

  xdotool(...args: string[]): string {
    try {
      return execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: this.display }, encoding: "utf8" }).trim();
    } catch {
      return ""; // a search that finds nothing exits 1
    }
  }

  /** Presses the key, then drags the left button through the window's points with real input. */
  async keyThenDrag(window: string, key: string, points: readonly { x: number; y: number }[]): Promise<void> {
    this.xdotool("windowfocus", "--sync", window);
    this.xdotool("key", key);
    await sleep(200);
    const [first, ...rest] = points.map((p) => [String(Math.round(p.x)), String(Math.round(p.y))] as const);
    this.xdotool("mousemove", "--window", window, ...first!);
    this.xdotool("mousedown", "1");
    for (const point of rest) this.xdotool("mousemove", "--window", window, ...point);
    this.xdotool("mouseup", "1");
  }

  /** Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW). */
  requestClose(window: string): void {
    execFileSync("python3", ["-c", REQUEST_CLOSE, window], { env: { ...process.env, DISPLAY: this.display } });
  }

  shellWindows(): string[] {
    return this.xdotool("search", "--onlyvisible", "--class", "norvane").split("\n").filter(Boolean);
  }

  // Types `path` into a GTK file dialog as a user would, again while the dialog stays open
  // (keys sent before it is ready are lost; no window manager runs here to focus it).
  async answerFileDialog(dialog: string, path: string, answered: () => boolean): Promise<void> {
    const deadline = Date.now() + 60_000;
    while (!answered() && Date.now() < deadline) {
      if (this.shellWindows().includes(dialog)) {
        this.xdotool("windowfocus", "--sync", dialog);
        this.xdotool("key", "ctrl+l");
        await sleep(200);
        this.xdotool("key", "ctrl+a");
        this.xdotool("type", "--delay", "10", path);
        await sleep(200);
        this.xdotool("key", "Return");
      }
      for (let i = 0; i < 30 && !answered(); i++) await sleep(100);
    }
  }

  /** The file dialog beside the main window, once it shows. */
  async fileDialog(): Promise<string> {
    const main = await waitFor("the window", () => this.shellWindows()[0]);
    return waitFor("the file dialog", () => this.shellWindows().find((id) => id !== main));
  }

  /** Answers the file dialog the page opens while `pending` runs. */
  async answerDialogOf(pending: Promise<unknown>, path: string): Promise<void> {
    let settled = false;
    const settle = () => (settled = true);
    pending.then(settle, settle);
    await this.answerFileDialog(await this.fileDialog(), path, () => settled);
  }

  /** Runs `body` (an async function body) in the first local page of a fresh window. */
  async runInPage(s: Session, body: string, bin = shellBin): Promise<{ child: ShellProcess; result: any }> {
    const script = join(s.home, "..", "page-script.js");
    const resultFile = join(s.home, "..", "page-result.json");
    writeFileSync(script, body);
    rmSync(resultFile, { force: true });
    s.env.NORVANE_SHELL_TEST_SCRIPT = script;
    s.env.NORVANE_SHELL_TEST_RESULT = resultFile;
    const child = this.launch(s, [], bin);
    const text = await waitFor("the page script's result", () =>
      existsSync(resultFile) ? readFileSync(resultFile, "utf8") : child.exitCode !== null ? "exited" : undefined,
    );
    if (text === "exited") throw new Error(`the shell exited early: ${child.stderrText}`);
    return { child, result: JSON.parse(text) };
  }
}
