// An observable online/offline snapshot: the browser's events, an optional reachability
// probe on an interval while anyone listens, and (in a subclass) the mobile runtime.

export type ConnectivitySource = "init" | "navigator" | "probe" | "plugin";
export interface ConnectivitySnapshot {
  readonly online: boolean;
  readonly lastChangedAt: number;
  readonly source: ConnectivitySource;
}

export interface ConnectivityOptions {
  probeUrl?: string;
  probeHeaders?: Record<string, string>;
  probeIntervalMs?: number;
  probeTimeoutMs?: number;
  fetchFn?: typeof fetch;
  getOnline?: () => boolean;
  eventTarget?: EventTarget;
  now?: () => number;
}

const browserOnline = () => (typeof navigator === "undefined" || typeof navigator.onLine !== "boolean" ? true : navigator.onLine);

export class ConnectivityMonitor {
  private snapshot: ConnectivitySnapshot;
  private readonly listeners = new Set<() => void>();
  private readonly probeUrl: string | undefined;
  private readonly probeHeaders: Record<string, string>;
  private readonly intervalMs: number;
  private readonly timeoutMs: number;
  private readonly fetchFn: typeof fetch | undefined;
  private readonly getOnline: () => boolean;
  private readonly target: EventTarget | undefined;
  private readonly now: () => number;
  private timer: ReturnType<typeof setInterval> | undefined;
  private inFlight: Promise<ConnectivitySnapshot> | undefined;
  private inFlightAbort: AbortController | undefined;
  private probeSeq = 0;
  private disposed = false;

  constructor(options: ConnectivityOptions = {}) {
    this.probeUrl = options.probeUrl;
    this.probeHeaders = options.probeHeaders ?? {};
    this.intervalMs = options.probeIntervalMs ?? 30_000;
    this.timeoutMs = options.probeTimeoutMs ?? 4_000;
    this.fetchFn = options.fetchFn ?? (typeof fetch === "function" ? fetch.bind(globalThis) : undefined);
    this.getOnline = options.getOnline ?? browserOnline;
    this.target = options.eventTarget ?? (typeof window === "undefined" ? undefined : window);
    this.now = options.now ?? Date.now;
    this.snapshot = { online: this.getOnline(), lastChangedAt: this.now(), source: "init" };
  }

  getSnapshot = (): ConnectivitySnapshot => this.snapshot;

  get subscriberCount(): number {
    return this.listeners.size;
  }

  subscribe = (listener: () => void): (() => void) => {
    if (this.disposed) return () => {};
    const entry = () => listener();
    this.listeners.add(entry);
    if (this.listeners.size === 1) this.activate();
    return () => {
      if (!this.listeners.delete(entry)) return;
      if (this.listeners.size === 0) this.deactivate();
    };
  };

  checkNow = (): Promise<ConnectivitySnapshot> => {
    if (!this.probeUrl || !this.fetchFn) {
      this.apply(this.getOnline(), "navigator");
      return Promise.resolve(this.snapshot);
    }
    if (this.inFlight) return this.inFlight;
    const seq = ++this.probeSeq;
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), this.timeoutMs);
    this.inFlightAbort = abort;
    const probe = this.fetchFn(this.probeUrl, {
      method: "GET",
      headers: this.probeHeaders,
      cache: "no-store",
      signal: abort.signal,
    })
      .then(
        () => true,
        () => false,
      )
      .then((online) => {
        clearTimeout(timer);
        if (seq === this.probeSeq) this.apply(online, "probe");
        if (this.inFlight === probe) {
          this.inFlight = undefined;
          this.inFlightAbort = undefined;
        }
        return this.snapshot;
      });
    this.inFlight = probe;
    return probe;
  };

  dispose(): void {
    if (this.disposed) return;
    this.listeners.clear();
    this.deactivate();
    this.invalidateProbe();
    this.disposed = true;
  }

  protected apply(online: boolean, source: ConnectivitySource): void {
    if (this.disposed || online === this.snapshot.online) return;
    this.snapshot = { online, lastChangedAt: this.now(), source };
    for (const listener of [...this.listeners]) listener();
  }

  protected activate(): void {
    this.target?.addEventListener("online", this.onOnline);
    this.target?.addEventListener("offline", this.onOffline);
    if (this.probeUrl && this.fetchFn && this.intervalMs > 0) {
      this.timer = setInterval(() => void this.checkNow(), this.intervalMs);
    }
  }

  protected deactivate(): void {
    this.target?.removeEventListener("online", this.onOnline);
    this.target?.removeEventListener("offline", this.onOffline);
    if (this.timer !== undefined) clearInterval(this.timer);
    this.timer = undefined;
  }

  private invalidateProbe(): void {
    this.probeSeq += 1;
    this.inFlightAbort?.abort();
    this.inFlight = undefined;
    this.inFlightAbort = undefined;
  }

  private readonly onOnline = () => {
    this.apply(true, "navigator");
    if (this.probeUrl) void this.checkNow();
  };

  private readonly onOffline = () => {
    this.invalidateProbe();
    this.apply(false, "navigator");
  };
}
