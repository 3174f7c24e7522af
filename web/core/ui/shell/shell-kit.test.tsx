import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Avatar, AvatarStack, avatarFontSize } from "./Avatar";
import { LoadingView } from "./BrandMark";
import { ShellToggle } from "./ShellControls";
import { ShellButton } from "./ShellButton";
import { ShellInput } from "./ShellForm";
import { ShellModal } from "./ShellModal";

afterEach(cleanup);

describe("shell kit", () => {
  it("a busy button shows a spinner instead of its icon and cannot be clicked", () => {
    const onClick = vi.fn();
    render(
      <ShellButton icon="save" busy onClick={onClick}>
        저장
      </ShellButton>,
    );
    const button = screen.getByRole("button", { name: "저장" });
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
    expect(button.querySelector(".dv-spinner")).not.toBeNull();
    expect(button.querySelectorAll("svg")).toHaveLength(1);
  });

  it("runs onEnter after the caller's handler, but not while a syllable is being composed", () => {
    const calls: string[] = [];
    render(<ShellInput aria-label="검색" onKeyDown={() => calls.push("own")} onEnter={() => calls.push("enter")} />);
    const input = screen.getByLabelText("검색");
    fireEvent.keyDown(input, { key: "Enter", isComposing: true });
    fireEvent.keyDown(input, { key: "Enter", keyCode: 229 });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(calls).toEqual(["own", "own", "own", "enter"]);
  });

  it.each([
    [true, true],
    ["true", true],
    ["false", false],
    [false, false],
  ] as const)("aria-invalid %j marks the field invalid: %j", (invalid, marked) => {
    const { container } = render(<ShellInput aria-label="이메일" aria-invalid={invalid} />);
    expect(container.querySelector(".sh-input")?.classList.contains("sh-input--invalid")).toBe(marked);
  });

  it.each([
    [26, 11],
    [28, 12],
    [38, 16],
    [40, 17],
    [64, 27],
  ])("an avatar of %i px has a %i px initial", (size, font) => expect(avatarFontSize(size)).toBe(font));

  it("stacks at most four avatars and counts the rest", () => {
    const users = ["김", "이", "박", "최", "정", "강"].map((name, i) => ({ name, id: `u${i}` }));
    render(<AvatarStack users={users} />);
    expect(document.querySelectorAll(".dv-avatar")).toHaveLength(4);
    expect(screen.getByText("+2")).toBeTruthy();
    render(<Avatar user={{ name: "홍길동" }} />);
    expect(screen.getByTitle("홍길동").textContent).toBe("홍");
  });

  it("a toggle reports the opposite value and a loading view announces itself", () => {
    const onChange = vi.fn();
    render(<ShellToggle checked={false} onChange={onChange} aria-label="스냅" />);
    fireEvent.click(screen.getByRole("switch", { name: "스냅" }));
    expect(onChange).toHaveBeenCalledWith(true);
    render(<LoadingView />);
    expect(screen.getByRole("status").textContent).toBe("PDF 로딩 중...");
  });

  it("closes only the innermost dialog on Escape, also after the outer one re-rendered", () => {
    const outer = vi.fn();
    const inner = vi.fn();
    const both = (innerOpen: boolean) => (
      <ShellModal open onClose={() => outer()}>
        <p>outer</p>
        <ShellModal open={innerOpen} onClose={inner}>
          <p>inner</p>
        </ShellModal>
      </ShellModal>
    );
    const { rerender } = render(both(false));
    rerender(both(true));
    rerender(both(true));
    fireEvent.keyDown(document, { key: "Escape" });
    expect([outer.mock.calls.length, inner.mock.calls.length]).toEqual([0, 1]);
    rerender(both(false));
    fireEvent.keyDown(document, { key: "Escape" });
    expect([outer.mock.calls.length, inner.mock.calls.length]).toEqual([1, 1]);
  });
});
