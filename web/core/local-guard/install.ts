// The network guard of local-only mode. It wraps every way a page can send a request and
// refuses what the egress filter does not allow, failing the way the platform's own
// network failure would so that callers take their ordinary offline paths.
import { isEgressAllowed, localContentPolicy } from "./egress-filter";

export const REFUSAL = "local mode: network egress blocked";

export type EgressVia = "csp" | "fetch" | "xhr" | "websocket" | "eventsource" | "beacon";
export interface BlockedRequest {
  via: EgressVia;
  method: string;
  url: string;
  at: string;
}

// Marked on the window itself, so a second instance of this module (a second chunk, a
// reloaded module) installs nothing again.
const INSTALLED = Symbol.for("norvane.localEgressGuard");

type GuardedWindow = Window &
  typeof globalThis & {
    __nvLocalEgress?: BlockedRequest[];
    [INSTALLED]?: true;
  };

const refusedRequests = new WeakSet<XMLHttpRequest>();

function record(win: GuardedWindow, via: EgressVia, method: string, url: string): void {
  const log = (win.__nvLocalEgress ??= []);
  log.push({ via, method, url, at: new Date().toISOString() });
  win.console.warn(`[local-mode] blocked ${via} ${method} ${url}`);
}

function insertPolicy(doc: Document): void {
  const meta = doc.createElement("meta");
  meta.httpEquiv = "Content-Security-Policy";
  meta.content = localContentPolicy();
  const head = doc.head ?? doc.documentElement;
  head.insertBefore(meta, head.firstChild);
}

function guardFetch(win: GuardedWindow, origin: string): void {
  const pageFetch = win.fetch.bind(win);
  win.fetch = (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    const isRequest = typeof Request !== "undefined" && input instanceof Request;
    const url = isRequest ? input.url : String(input);
    const method = init?.method ?? (isRequest ? input.method : undefined) ?? "GET";
    if (isEgressAllowed(url, method, origin)) return pageFetch(input, init);
    record(win, "fetch", method.toUpperCase(), url);
    return Promise.reject(new TypeError(REFUSAL));
  };
}

function guardXhr(win: GuardedWindow, origin: string): void {
  const proto = win.XMLHttpRequest?.prototype;
  if (!proto) return;
  const open = proto.open as (this: XMLHttpRequest, method: string, url: string | URL, ...rest: unknown[]) => void;
  const send = proto.send;
  proto.open = function (this: XMLHttpRequest, method: string, url: string | URL, ...rest: unknown[]) {
    // A request object may be opened again; only its latest address decides.
    if (isEgressAllowed(String(url), method, origin)) refusedRequests.delete(this);
    else {
      record(win, "xhr", method.toUpperCase(), String(url));
      refusedRequests.add(this);
    }
    return open.call(this, method, url, ...rest);
  } as XMLHttpRequest["open"];
  proto.send = function (this: XMLHttpRequest, ...args: Parameters<XMLHttpRequest["send"]>) {
    if (refusedRequests.has(this)) throw new DOMException(REFUSAL, "NetworkError");
    return send.apply(this, args);
  };
}

function guardWebSocket(win: GuardedWindow): void {
  const Original = win.WebSocket as typeof WebSocket | undefined;
  if (!Original) return;
  const Guarded = function (url: string | URL) {
    record(win, "websocket", "CONNECT", String(url));
    throw new DOMException(REFUSAL, "SecurityError");
  } as unknown as typeof WebSocket;
  Guarded.prototype = Original.prototype;
  for (const [name, value] of [["CONNECTING", 0], ["OPEN", 1], ["CLOSING", 2], ["CLOSED", 3]] as const) {
    Object.defineProperty(Guarded, name, { value, enumerable: true });
  }
  win.WebSocket = Guarded;
}

function guardEventSourceAndBeacon(win: GuardedWindow): void {
  if (win.EventSource) {
    win.EventSource = function (url: string | URL) {
      record(win, "eventsource", "GET", String(url));
      throw new DOMException(REFUSAL, "SecurityError");
    } as unknown as typeof EventSource;
  }
  if (typeof win.navigator?.sendBeacon === "function") {
    win.navigator.sendBeacon = (url: string | URL) => {
      record(win, "beacon", "POST", String(url));
      return false;
    };
  }
}

export function installLocalEgressGuard(win: Window): void {
  const guarded = win as GuardedWindow;
  if (guarded[INSTALLED]) return;
  guarded[INSTALLED] = true;
  const origin = win.location.href;
  insertPolicy(win.document);
  win.document.addEventListener("securitypolicyviolation", (event) => {
    record(guarded, "csp", event.violatedDirective, event.blockedURI);
  });
  guardFetch(guarded, origin);
  guardXhr(guarded, origin);
  guardWebSocket(guarded);
  guardEventSourceAndBeacon(guarded);
}
