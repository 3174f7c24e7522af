import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { translatorFor } from "../../text/translator";
import { diagEntries } from "../diag/log";
import { useConfirm, ConfirmProvider, type Confirm } from "./confirm";
import { SurfaceErrorBoundary } from "./SurfaceErrorBoundary";
import { ToastProvider, useToast, type ToastApi } from "./toast";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function Capture<T>({ use, into }: { use: () => T; into: { current?: T } }) {
  into.current = use();
  return null;
}

describe("toasts", () => {
  beforeEach(() => vi.useFakeTimers());

  it("stacks in call order, each with its own duration; 0 stays until closed", () => {
    const api: { current?: ToastApi } = {};
    render(
      <ToastProvider>
        <Capture use={useToast} into={api} />
      </ToastProvider>,
    );
    act(() => {
      api.current?.success("저장됨");
      api.current?.error("실패");
      api.current?.info("고정", { duration: 0 });
    });
    const messages = () => [...document.querySelectorAll(".dv-toast__msg")].map((n) => n.textContent);
    expect(messages()).toEqual(["저장됨", "실패", "고정"]);
    expect(screen.getByRole("alert").textContent).toContain("실패");
    act(() => vi.advanceTimersByTime(3500));
    expect(messages()).toEqual(["실패", "고정"]);
    act(() => vi.advanceTimersByTime(1500));
    expect(messages()).toEqual(["고정"]);
    act(() => vi.advanceTimersByTime(60_000));
    fireEvent.click(screen.getByRole("button", { name: "닫기" }));
    expect(document.querySelector(".dv-toaster")).toBeNull();
  });

  it("fails loudly outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Capture use={useToast} into={{}} />)).toThrow("useToast must be used within a <ToastProvider>");
    expect(() => render(<Capture use={useConfirm} into={{}} />)).toThrow(
      "useConfirm must be used within a <ConfirmProvider>",
    );
  });
});

describe("confirm", () => {
  function setup() {
    const confirm: { current?: Confirm } = {};
    render(
      <ConfirmProvider>
        <Capture use={useConfirm} into={confirm} />
      </ConfirmProvider>,
    );
    return (request: Parameters<Confirm>[0]) => {
      let answer!: Promise<boolean>;
      act(() => {
        answer = confirm.current!(request);
      });
      return answer;
    };
  }

  const flushFrame = () => act(() => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined))));

  it("focuses cancel for a dangerous request, so Enter answers false", async () => {
    const ask = setup();
    const answer = ask({ title: "삭제할까요?", message: "되돌릴 수 없습니다.", danger: true });
    await flushFrame();
    const cancel = screen.getByRole("button", { name: "취소" });
    expect(document.activeElement).toBe(cancel);
    fireEvent.keyDown(cancel, { key: "Enter" });
    await expect(answer).resolves.toBe(false);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("answers an older request false when a newer one opens, and true on confirm", async () => {
    const ask = setup();
    const first = ask({ title: "첫 번째", message: "a" });
    const second = ask({ title: "두 번째", message: "b", confirmLabel: "제출" });
    await expect(first).resolves.toBe(false);
    expect(screen.getByRole("dialog").textContent).toContain("두 번째");
    fireEvent.click(screen.getByRole("button", { name: "제출" }));
    await expect(second).resolves.toBe(true);
  });

  it("answers false on Escape and on the scrim", async () => {
    const ask = setup();
    const escaped = ask({ title: "t", message: "m" });
    fireEvent.keyDown(document, { key: "Escape" });
    await expect(escaped).resolves.toBe(false);
    const scrimmed = ask({ title: "t", message: "m" });
    fireEvent.mouseDown(document.querySelector(".dv-scrim")!);
    await expect(scrimmed).resolves.toBe(false);
  });
});

describe("SurfaceErrorBoundary", () => {
  const broken = { current: true };
  function Tab({ id }: { id: string }) {
    if (id === "rfi" && broken.current) throw new Error(`tab ${id} exploded`);
    return <p>tab {id} ok</p>;
  }

  it("shows the fallback with the surface name, logs it, and renders again on retry or a new reset key", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let setTab!: (id: string) => void;
    function Page() {
      const [tab, set] = useState("rfi");
      setTab = set;
      return (
        <SurfaceErrorBoundary surface={`project:${tab}`} t={translatorFor("ko")} resetKey={tab}>
          <Tab id={tab} />
        </SurfaceErrorBoundary>
      );
    }
    render(<Page />);
    expect(screen.getByRole("alert").textContent).toContain("project:rfi — tab rfi exploded");
    expect(diagEntries().at(-1)).toMatchObject({ level: "error", tag: "render", msg: "surface crashed: project:rfi" });

    act(() => setTab("issues"));
    expect(screen.getByText("tab issues ok")).toBeTruthy();
    act(() => setTab("rfi"));
    expect(screen.getByRole("alert")).toBeTruthy();
    broken.current = false;
    fireEvent.click(screen.getByRole("button", { name: "다시 시도" }));
    expect(screen.getByText("tab rfi ok")).toBeTruthy();
  });
});
