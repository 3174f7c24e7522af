import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../feedback/confirm";
import { DesktopChromeView } from "./DesktopChrome";
import { installFakeShell, removeFakeShell } from "./fake-shell";
import { createUpdater, UPDATE_INTERVAL_MS } from "./updater-store";

afterEach(() => {
  cleanup();
  removeFakeShell();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

function serveManifest(manifest: unknown) {
  const fetchManifest = vi.fn(async () => new Response(JSON.stringify(manifest)));
  vi.stubGlobal("fetch", fetchManifest);
  return fetchManifest;
}

const current = { latest: "0.0.4", min_supported: "0.0.1", kill_switch: false, notice: null };

function mount(updater = createUpdater()) {
  const view = render(
    <ConfirmProvider>
      <DesktopChromeView updater={updater} />
    </ConfirmProvider>,
  );
  return { updater, view };
}

describe("DesktopChrome", () => {
  it("draws nothing while there is nothing to say", async () => {
    installFakeShell({ noUpdate: true });
    const fetchManifest = serveManifest(current);
    const { view } = mount();
    await vi.waitFor(() => expect(fetchManifest).toHaveBeenCalledWith("http://127.0.0.1:8080/app-version.json", { cache: "no-store" }));
    expect(view.container.innerHTML).toBe("");
  });

  it("shows the kill-switch banner without a button until an update is ready", async () => {
    installFakeShell({ noUpdate: true });
    serveManifest({ ...current, kill_switch: true });
    mount();
    const banner = await screen.findByRole("status");
    expect(banner.textContent).toBe(
      "업데이트가 필요합니다 — 동기화가 일시 중지되었습니다. 도면 열람·마킹은 계속 사용할 수 있습니다.",
    );
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("shows the manifest's notice and release notes as text, never markup", async () => {
    installFakeShell();
    serveManifest({ ...current, kill_switch: true, notice: '<img src=x onerror="alert(1)">점검 중' });
    mount();
    const banner = await screen.findByText('<img src=x onerror="alert(1)">점검 중');
    expect(banner.querySelector("img")).toBeNull();
    const pill = await screen.findByRole("button", { name: "재시작하여 업데이트 · v0.0.16" });
    expect(pill.getAttribute("title")).toBe("도면 열기 속도 개선");
    expect(screen.getAllByRole("button", { name: /재시작하여 업데이트/ })).toHaveLength(2);
  });

  it("shows the download without a percent when the size is unknown", async () => {
    installFakeShell();
    serveManifest(current);
    const updater = createUpdater(async () => ({
      check: async () => ({ rid: 1, currentVersion: "0.0.15", version: "0.0.16", date: null, body: null }),
      download: () => new Promise(() => {}),
      install: async () => {},
      restart: async () => {},
      close: async () => {},
    }));
    mount(updater);
    expect((await screen.findByRole("status")).textContent).toBe("업데이트 내려받는 중…");
  });

  it("disables both restart buttons while installing", async () => {
    const shell = installFakeShell();
    serveManifest({ ...current, kill_switch: true });
    mount();
    const pill = await screen.findByRole("button", { name: "재시작하여 업데이트 · v0.0.16" });
    fireEvent.click(pill);
    fireEvent.click(pill);
    await vi.waitFor(() => expect(shell.calls("plugin:process|restart")).toHaveLength(1));
    for (const button of screen.getAllByRole("button")) expect((button as HTMLButtonElement).disabled).toBe(true);
    expect(shell.calls("plugin:updater|install")).toHaveLength(1);
  });

  it("keeps the updater across remounts and stops the handshake at unmount", async () => {
    vi.useFakeTimers();
    const shell = installFakeShell({ noUpdate: true });
    const fetchManifest = serveManifest(current);
    const first = mount();
    await act(() => vi.advanceTimersByTimeAsync(0));
    first.view.unmount();
    mount(first.updater);
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_INTERVAL_MS));
    // One updater timer, one handshake timer of the mounted view.
    expect(shell.calls("plugin:updater|check")).toHaveLength(2);
    expect(fetchManifest).toHaveBeenCalledTimes(3);
    cleanup();
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_INTERVAL_MS));
    expect(fetchManifest).toHaveBeenCalledTimes(3);
    expect(shell.calls("plugin:updater|check")).toHaveLength(3);
  });
});
