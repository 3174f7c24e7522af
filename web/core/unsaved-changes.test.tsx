import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useUnsavedChangesGuard } from "./unsaved-changes";

function Guarded({ dirty }: { dirty: boolean }) {
  useUnsavedChangesGuard(dirty);
  return null;
}

/** Whether leaving the page now would ask. */
function leavingAsks(): boolean {
  const event = new Event("beforeunload", { cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}

afterEach(cleanup);

describe("useUnsavedChangesGuard", () => {
  it("asks only while dirty, through three set and reset rounds, and not after the screen closes", () => {
    const view = render(<Guarded dirty={false} />);
    expect(leavingAsks()).toBe(false);
    for (let round = 0; round < 3; round++) {
      view.rerender(<Guarded dirty />);
      expect(leavingAsks()).toBe(true);
      view.rerender(<Guarded dirty={false} />);
      expect(leavingAsks()).toBe(false);
    }
    view.rerender(<Guarded dirty />);
    view.unmount();
    expect(leavingAsks()).toBe(false);
  });
});
