import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ConnectivityMonitor } from "./connectivity";
import { NativeConnectivityMonitor } from "./native-connectivity";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  delete (window as { __NORVANE_MOBILE__?: unknown }).__NORVANE_MOBILE__;
});

// A fetch whose answers the test releases by hand; an aborted request rejects.
function controlledFetch() {
  const pending: { resolve: (r: Response) => void; url: string }[] = [];
  const fetchFn = vi.fn(
    (url: string, init?: RequestInit) =>
      new Promise<Response>((resolve, reject) => {
        init?.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
        pending.push({ resolve, url });
      }),
  );
  return { fetchFn: fetchFn as unknown as typeof fetch, calls: fetchFn, pending };
}

function monitor(extra: Partial<ConstructorParameters<typeof ConnectivityMonitor>[0]> = {}) {
  const target = new EventTarget();
  const net = controlledFetch();
  const m = new ConnectivityMonitor({
    probeUrl: "https://api.example/health",
    fetchFn: net.fetchFn,
    getOnline: () => true,
    eventTarget: target,
    now: () => Date.now(),
    ...extra,
  });
  return { m, target, net };
}

describe("ConnectivityMonitor", () => {
  it("probes only while subscribed, first one interval after subscribing", async () => {
    const { m, net } = monitor();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(net.calls).not.toHaveBeenCalled();
    const off = m.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(29_999);
    expect(net.calls).toHaveBeenCalledTimes(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(net.calls).toHaveBeenCalledTimes(1);
    off();
    off();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(net.calls).toHaveBeenCalledTimes(1);
    m.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(30_000);
    expect(m.subscriberCount).toBe(1);
    expect(net.calls.mock.calls.length).toBeGreaterThanOrEqual(2);
  });

  it("reads any HTTP answer as online and a probe slower than the timeout as offline", async () => {
    const { m, net } = monitor();
    const listener = vi.fn();
    m.subscribe(listener);
    const slow = m.checkNow();
    expect(m.checkNow()).toBe(slow); // single flight
    await vi.advanceTimersByTimeAsync(4_000);
    expect((await slow).online).toBe(false);
    expect(m.getSnapshot().source).toBe("probe");

    const answered = m.checkNow();
    net.pending.at(-1)?.resolve(new Response("", { status: 503 }));
    expect((await answered).online).toBe(true);
    expect(listener).toHaveBeenCalledTimes(2);
  });

  it("stays offline when an offline event overtakes a running probe", async () => {
    const { m, target, net } = monitor();
    m.subscribe(() => {});
    const probe = m.checkNow();
    const resolveLate = net.pending[0]?.resolve;
    target.dispatchEvent(new Event("offline"));
    resolveLate?.(new Response("ok"));
    await probe;
    expect(m.getSnapshot()).toMatchObject({ online: false, source: "navigator" });
  });

  it("goes online on the event and lets the following probe correct it", async () => {
    const { m, target, net } = monitor({ getOnline: () => false });
    m.subscribe(() => {});
    target.dispatchEvent(new Event("online"));
    expect(m.getSnapshot()).toMatchObject({ online: true, source: "navigator" });
    await vi.advanceTimersByTimeAsync(4_000);
    expect(net.calls).toHaveBeenCalledTimes(1);
    expect(m.getSnapshot()).toMatchObject({ online: false, source: "probe" });
  });

  it("keeps the snapshot object when a probe confirms the current state", async () => {
    const { m, net } = monitor();
    const before = m.getSnapshot();
    const probe = m.checkNow();
    net.pending[0]?.resolve(new Response("ok"));
    await probe;
    expect(m.getSnapshot()).toBe(before);
  });

  it("refuses subscriptions after dispose", () => {
    const { m } = monitor();
    m.subscribe(() => {});
    m.dispose();
    expect(m.subscriberCount).toBe(0);
    const off = m.subscribe(() => {});
    expect(m.subscriberCount).toBe(0);
    off();
  });
});

describe("NativeConnectivityMonitor", () => {
  it("follows the runtime's network status while subscribed and removes its registration after", async () => {
    let emit: (status: { connected: unknown }) => void = () => {};
    const remove = vi.fn();
    (window as { __NORVANE_MOBILE__?: unknown }).__NORVANE_MOBILE__ = {
      isNativePlatform: () => true,
      plugins: {
        Network: {
          getStatus: async () => ({ connected: false }),
          addListener: async (_event: string, listener: typeof emit) => {
            emit = listener;
            return { remove };
          },
        },
      },
    };
    const m = new NativeConnectivityMonitor({ getOnline: () => true, eventTarget: new EventTarget() });
    const off = m.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(0);
    expect(m.getSnapshot()).toMatchObject({ online: false, source: "plugin" });
    emit({ connected: "yes" });
    expect(m.getSnapshot().online).toBe(false);
    emit({ connected: true });
    expect(m.getSnapshot().online).toBe(true);
    off();
    expect(remove).toHaveBeenCalledTimes(1);
  });
});
