import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Icon, ICON_NAMES } from "../icon";
import { Button } from "./Button";
import { ContextMenu } from "./ContextMenu";
import { InlineTextEditor } from "./InlineTextEditor";
import { nextActive } from "./menu-navigation";
import { NumberInput } from "./NumberInput";
import { stepNumber } from "./number-steps";
import { Popover } from "./Popover";
import { TextField } from "./TextField";
import { Tooltip } from "./Tooltip";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("menu navigation", () => {
  const items = [{}, "separator", { disabled: true }, {}, {}] as const;
  it.each([
    [null, "ArrowDown", 0],
    [null, "ArrowUp", 4],
    [0, "ArrowDown", 3],
    [4, "ArrowDown", 0],
    [0, "ArrowUp", 4],
    [3, "Home", 0],
    [0, "End", 4],
  ])("from %s, %s → %s", (active, key, expected) => expect(nextActive(items, active, key)).toBe(expected));
});

describe("number steps", () => {
  it.each([
    [0.3, -0.1, 1, 0.2],
    [0.1, -0.1, 1, 0],
    [0.05, -0.1, 1, 0],
    [9.95, 0.1, 2, 10],
  ])("%s %s at precision %s → %s", (value, delta, precision, expected) => {
    expect(stepNumber(value, delta, precision, { min: 0, max: 10 })).toBe(expected);
  });

  it("disables the decrement at the minimum, reports typed numbers clamped and shows the value on leaving", () => {
    const onValueChange = vi.fn();
    render(<NumberInput label="두께" value={0} min={0} max={5} step={0.1} precision={1} onValueChange={onValueChange} />);
    const field = screen.getByLabelText<HTMLInputElement>("두께");
    expect(screen.getByRole("button", { name: "감소" })).toHaveProperty("disabled", true);
    fireEvent.change(field, { target: { value: "12" } });
    fireEvent.change(field, { target: { value: "abc" } });
    expect(onValueChange.mock.calls).toEqual([[5]]);
    fireEvent.blur(field);
    expect(field.value).toBe("0");
  });
});

describe("context menu", () => {
  it("selects the last enabled item on Arrow Up, skips disabled ones and closes before running", () => {
    const order: string[] = [];
    const onClose = vi.fn(() => order.push("close"));
    render(
      <ContextMenu
        open
        position={{ x: 10, y: 10 }}
        onClose={onClose}
        items={[
          { label: "복사", onSelect: () => order.push("copy") },
          "separator",
          { label: "붙여넣기", disabled: true, onSelect: () => order.push("paste") },
          { label: "삭제", danger: true, onSelect: () => order.push("delete") },
        ]}
      />,
    );
    fireEvent.keyDown(document, { key: "ArrowUp" });
    fireEvent.keyDown(document, { key: "ArrowUp" });
    fireEvent.keyDown(document, { key: "Enter" });
    expect(order).toEqual(["close", "copy"]);
    fireEvent.click(screen.getByRole("menuitem", { name: "붙여넣기" }));
    expect(order).toEqual(["close", "copy"]);
  });

  it("keeps the keyboard selection while its caller re-renders with a fresh position", () => {
    const picked: string[] = [];
    const menu = () => (
      <ContextMenu
        open
        position={{ x: 10, y: 10 }}
        onClose={() => {}}
        items={[
          { label: "복사", onSelect: () => picked.push("copy") },
          { label: "삭제", onSelect: () => picked.push("delete") },
        ]}
      />
    );
    const { rerender } = render(menu());
    fireEvent.keyDown(document, { key: "ArrowDown" });
    fireEvent.keyDown(document, { key: "ArrowDown" });
    rerender(menu());
    fireEvent.keyDown(document, { key: "Enter" });
    expect(picked).toEqual(["delete"]);
  });
});

describe("popover", () => {
  it("is not closed by the click that opened it, but by a later pointer-down outside", async () => {
    vi.useFakeTimers();
    const popover = (onClose: () => void) => (
      <Popover open anchor={{ x: 20, y: 20 }} onClose={onClose}>
        <input aria-label="이름" />
      </Popover>
    );
    const first = vi.fn();
    const { rerender } = render(popover(first));
    expect(document.activeElement).toBe(screen.getByLabelText("이름"));
    fireEvent.pointerDown(document.body);
    expect(first).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    fireEvent.pointerDown(screen.getByLabelText("이름"));
    expect(first).not.toHaveBeenCalled();
    // A caller's re-render with a new inline callback leaves the armed listener in place.
    const latest = vi.fn();
    rerender(popover(latest));
    fireEvent.pointerDown(document.body);
    expect(first).not.toHaveBeenCalled();
    expect(latest).toHaveBeenCalledTimes(1);
  });
});

describe("tooltip", () => {
  it("shows after its delay, keeps the element's own handlers and hides on leave", () => {
    vi.useFakeTimers();
    const own = vi.fn();
    render(
      <Tooltip content="펜" shortcut="P">
        <button type="button" onPointerEnter={own}>
          pen
        </button>
      </Tooltip>,
    );
    const button = screen.getByRole("button");
    fireEvent.pointerEnter(button);
    expect(own).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(299));
    expect(screen.queryByRole("tooltip")).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole("tooltip").textContent).toBe("펜P");
    fireEvent.pointerLeave(button);
    expect(screen.queryByRole("tooltip")).toBeNull();
  });
});

describe("inline text editor", () => {
  it("does not commit when blurred before it ever had the focus, and cancels blank text", () => {
    const onCommit = vi.fn();
    const onCancel = vi.fn();
    const { rerender } = render(
      <InlineTextEditor open position={{ x: 0, y: 0 }} onCommit={onCommit} onCancel={onCancel} />,
    );
    const area = screen.getByRole("textbox");
    fireEvent.blur(area);
    expect(onCommit).not.toHaveBeenCalled();
    fireEvent.focus(area);
    fireEvent.change(area, { target: { value: "   " } });
    fireEvent.keyDown(area, { key: "Enter" });
    expect(onCancel).toHaveBeenCalledTimes(1);
    rerender(<InlineTextEditor open position={{ x: 0, y: 0 }} initialValue="A동" onCommit={onCommit} onCancel={onCancel} />);
    const next = screen.getByRole("textbox");
    fireEvent.focus(next);
    fireEvent.keyDown(next, { key: "Enter" });
    expect(onCommit).toHaveBeenCalledWith("A동", expect.any(Number));
  });
});

describe("buttons, fields and icons", () => {
  it("a loading button cannot be pressed and keeps its label for assistive technology", () => {
    const onClick = vi.fn();
    render(<Button loading onClick={onClick}>저장</Button>);
    const button = screen.getByRole("button", { name: "저장" });
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
    expect(button.getAttribute("aria-busy")).toBe("true");
  });

  it("an error replaces the help text and describes the field", () => {
    render(<TextField id="qty" label="수량" helpText="숫자" errorText="필수" required />);
    const input = screen.getByLabelText(/수량/);
    expect(input.getAttribute("aria-invalid")).toBe("true");
    expect(input.getAttribute("aria-describedby")).toBe("qty-error");
    expect(screen.queryByText("숫자")).toBeNull();
  });

  it("knows the 68 icon names and renders nothing for another", () => {
    expect(ICON_NAMES).toHaveLength(68);
    const { container } = render(<Icon name="nope" />);
    expect(container.innerHTML).toBe("");
  });
});
