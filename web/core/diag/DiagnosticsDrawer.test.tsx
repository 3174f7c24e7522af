import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { DiagnosticsDrawer } from "./DiagnosticsDrawer";
import { badgeText, exportFileName } from "./drawer-model";
import { clearDiagnostics, diagInfo, diagLog } from "./log";

const nextFrame = () => act(() => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined))));

beforeEach(() => clearDiagnostics());
afterEach(() => {
  cleanup();
  window.history.replaceState(null, "", "/");
});

describe("DiagnosticsDrawer", () => {
  it("counts errors on its launcher and toggles with Ctrl+Shift+D", async () => {
    diagLog("error", "error", "before mount");
    render(<DiagnosticsDrawer />);
    const launcher = screen.getByRole("button", { name: "세션 진단 로그 열기" });
    expect(launcher.textContent).toContain("1");
    act(() => diagLog("error", "render", "after mount"));
    expect(launcher.textContent).toContain("2");
    // A clear from the developer console resets the count as the drawer's own does.
    act(() => clearDiagnostics());
    expect(launcher.querySelector(".dv-diag-launcher__badge")).toBeNull();
    act(() => diagLog("error", "error", "after clear"));
    expect(launcher.textContent).toBe("1");

    fireEvent.keyDown(window, { key: "D", ctrlKey: true, shiftKey: true });
    expect(screen.getByRole("dialog", { name: "세션 진단" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "d", ctrlKey: true, shiftKey: true });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("opens with ?diag=1, filters by search, shows data on demand and resets the count on clear", async () => {
    window.history.replaceState(null, "", "/?diag=1");
    diagInfo("pdf", "page rendered", { page: 3 });
    diagLog("warn", "collab", "channel closed");
    render(<DiagnosticsDrawer />);
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "  PAGE " } });
    const rows = () => [...document.querySelectorAll(".dv-diag__msg")].map((n) => n.textContent);
    expect(rows()).toEqual(["page rendered"]);
    fireEvent.click(screen.getByRole("button", { name: /page rendered/ }));
    expect(document.querySelector(".dv-diag__data")?.textContent).toContain('"page": 3');

    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "warn" }));
    expect(rows()).toEqual(["channel closed"]);

    fireEvent.click(screen.getByRole("button", { name: "지우기" }));
    await nextFrame();
    fireEvent.click(screen.getByRole("button", { name: "전체" }));
    expect(rows()).toEqual(["로그 초기화됨"]);
  });

  it("names exports by the ISO time and caps the badge", () => {
    expect(exportFileName(new Date("2026-03-04T05:06:07.089Z"))).toBe("dv-diag-2026-03-04T05-06-07-089Z.json");
    expect([badgeText(7), badgeText(99), badgeText(100)]).toEqual(["7", "99", "99+"]);
  });
});
