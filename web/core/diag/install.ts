// Start-up of the session log: captured window errors, unhandled rejections and console
// warnings and errors, the kept tail, and the developer-console handle.
import {
  clearDiagnostics,
  diagEntries,
  diagInfo,
  diagLog,
  diagPriorEntries,
  exportDiagnostics,
  loadPriorTail,
  setDiagVerbose,
  writeDiagnosticsTail,
} from "./log";

const CONSOLE_CUT = 800;
let installed = false;

function argumentText(arg: unknown): string {
  if (typeof arg === "string") return arg;
  if (arg instanceof Error) return arg.message;
  try {
    return JSON.stringify(arg) ?? String(arg);
  } catch {
    return String(arg);
  }
}

function wrapConsole(level: "error" | "warn"): void {
  const original = console[level].bind(console);
  console[level] = (...args: unknown[]) => {
    diagLog(level, "console", args.map(argumentText).join(" ").slice(0, CONSOLE_CUT));
    original(...args);
  };
}

export function onPageHidden(win: Window, run: () => void): void {
  win.addEventListener("pagehide", run);
  win.document.addEventListener("visibilitychange", () => {
    if (win.document.visibilityState === "hidden") run();
  });
}

export function installSessionDiagnostics(win: Window = window): void {
  if (installed) return;
  installed = true;
  loadPriorTail();
  win.addEventListener("error", (event: ErrorEvent) => {
    const error: unknown = event.error;
    diagLog("error", "error", event.message || "window error", {
      src: event.filename,
      line: event.lineno,
      col: event.colno,
      ...(error instanceof Error && error.stack ? { stack: error.stack.slice(0, 800) } : {}),
    });
  });
  win.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    const reason: unknown = event.reason;
    diagLog("error", "error", "unhandledrejection", {
      reason: reason instanceof Error ? reason.message : String(reason),
      ...(reason instanceof Error && reason.stack ? { stack: reason.stack.slice(0, 800) } : {}),
    });
  });
  onPageHidden(win, writeDiagnosticsTail);
  wrapConsole("error");
  wrapConsole("warn");
  Object.defineProperty(win, "__dvDiag", {
    configurable: true,
    value: {
      get entries() {
        return diagEntries();
      },
      get prior() {
        return diagPriorEntries();
      },
      dump: exportDiagnostics,
      clear: clearDiagnostics,
      verbose: setDiagVerbose,
    },
  });
  diagInfo("diag", "세션 진단 시작");
}
