import { act } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { ShellModules } from "./shells";

const shown = (name: string) => () => Promise.resolve({ default: () => <p>{name}</p> });

function modules(): ShellModules & { offlineSpike: ReturnType<typeof vi.fn> } {
  const runOfflineSpike = vi.fn();
  return {
    localEditor: shown("local editor"),
    mobileApp: shown("mobile shell"),
    appRouter: shown("router"),
    desktopChrome: shown("desktop chrome"),
    offlineSpike: vi.fn(async () => ({ runOfflineSpike })),
  };
}

async function startAt(path: string, shellModules: ShellModules): Promise<string[]> {
  window.history.replaceState(null, "", path);
  document.body.innerHTML = '<div id="root"></div>';
  // Each start is a fresh page load: the platform adapter is made once per page.
  vi.resetModules();
  const { start } = await import("./startup");
  await act(async () => {
    start(shellModules);
    await new Promise((resolve) => setTimeout(resolve, 20));
  });
  return [...document.querySelectorAll("#root p")].map((p) => p.textContent ?? "");
}

// The first load of the whole start-up graph is slow on a busy machine; later loads reuse it.
beforeAll(async () => {
  await import("./startup");
}, 60_000);

afterEach(() => {
  delete (window as { __NORVANE__?: unknown }).__NORVANE__;
  window.history.replaceState(null, "", "/");
});

describe("start", { timeout: 20_000 }, () => {
  it("stops without a root element", async () => {
    const { start } = await import("./startup");
    document.body.innerHTML = "";
    expect(() => start({})).toThrow("#root not found");
  });

  it("renders the router in a browser, and nothing where a shell is not there yet", async () => {
    expect(await startAt("/projects", modules())).toEqual(["router"]);
    expect(await startAt("/projects", {})).toEqual([]);
  });

  it("in the desktop shell adds the chrome and runs the self-test once, but not on /local", async () => {
    (window as { __NORVANE__?: unknown }).__NORVANE__ = { invoke: vi.fn() };
    const desktop = modules();
    expect(await startAt("/?mobile", desktop)).toEqual(["mobile shell", "desktop chrome"]);
    expect(desktop.offlineSpike).toHaveBeenCalledTimes(1);

    const local = modules();
    expect(await startAt("/local/?mobile", local)).toEqual(["local editor"]);
    expect(local.offlineSpike).not.toHaveBeenCalled();
  });
});
