import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createPortal } from "react-dom";
import { afterEach, describe, expect, it, vi } from "vitest";
import { RecordDrawer } from "./RecordDrawer";

afterEach(cleanup);

describe("record drawer", () => {
  it("closes on Escape from within or with nothing focused, but not on Escape in a dialog opened over it", () => {
    const onClose = vi.fn();
    render(
      <RecordDrawer onClose={onClose} label="RFI #1">
        <button type="button">inside</button>
        {createPortal(<input aria-label="over" />, document.body)}
      </RecordDrawer>,
    );
    fireEvent.keyDown(screen.getByLabelText("over"), { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(screen.getByRole("button", { name: "inside" }), { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
    // With nothing focused (the pressed button went away) Escape still closes.
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(document.activeElement).toBe(screen.getByRole("dialog", { name: "RFI #1" }));
  });
});
