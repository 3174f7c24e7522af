import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useFocusFlows, type FocusInputs } from "./useFocusFlows";
import { usePinPlacement, type PinPlacementOptions } from "./usePinPlacement";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function focusHarness(initial: Partial<FocusInputs>) {
  const goTo = vi.fn();
  const openIssues = vi.fn();
  const openRfis = vi.fn();
  const base: FocusInputs = { ready: false, issuePin: () => null, rfiPin: () => null, markupSpot: () => null, goTo, openIssues, openRfis };
  const view = renderHook((inputs: Partial<FocusInputs>) => useFocusFlows({ ...base, ...inputs }), { initialProps: initial });
  return { ...view, goTo, openIssues, openRfis };
}

const pinAt = (pageIndex: number) => () => ({ pageIndex, x: 10, y: 20 });

describe("focus flows", () => {
  it("opens the issues panel at once, and focuses the pin once the document is ready and the pin known; the flash lasts 2400 ms", () => {
    vi.useFakeTimers();
    const h = focusHarness({ focusIssueId: "i1" });
    expect(h.openIssues).toHaveBeenCalledTimes(1);
    expect(h.goTo).not.toHaveBeenCalled();
    h.rerender({ focusIssueId: "i1", ready: true });
    expect(h.goTo).not.toHaveBeenCalled();
    h.rerender({ focusIssueId: "i1", ready: true, issuePin: pinAt(2) });
    expect(h.goTo).toHaveBeenCalledWith(2, { pageIndex: 2, x: 10, y: 20 });
    expect(h.result.current.flashIssueId).toBe("i1");
    h.rerender({ focusIssueId: "i1", ready: true, issuePin: () => ({ pageIndex: 2, x: 11, y: 20 }) });
    expect(h.goTo).toHaveBeenCalledTimes(1);
    expect(h.openIssues).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(2399));
    expect(h.result.current.flashIssueId).toBe("i1");
    act(() => vi.advanceTimersByTime(1));
    expect(h.result.current.flashIssueId).toBeNull();
  });

  it("focuses an RFI and a markup the same way, the markup without a flash", () => {
    const h = focusHarness({ ready: true, focusRfiId: "r1", rfiPin: pinAt(1), focusMarkupId: "m1", markupSpot: pinAt(3) });
    expect(h.openRfis).toHaveBeenCalledTimes(1);
    expect(h.goTo.mock.calls.map((call) => call[0])).toEqual([1, 3]);
    expect(h.result.current.flashRfiId).toBe("r1");
    expect(h.result.current.flashIssueId).toBeNull();
  });

  it("shows a drawing pin for 6000 ms once per nonce; a new nonce on the same point focuses again", () => {
    vi.useFakeTimers();
    const pin = { page: 1, x: 5, y: 6, nonce: 1 };
    const h = focusHarness({ focusDrawingPin: pin });
    expect(h.goTo).not.toHaveBeenCalled();
    h.rerender({ focusDrawingPin: pin, ready: true });
    h.rerender({ focusDrawingPin: { ...pin }, ready: true });
    expect(h.goTo).toHaveBeenCalledTimes(1);
    expect(h.result.current.referencePin).toEqual({ pageIndex: 1, x: 5, y: 6 });
    act(() => vi.advanceTimersByTime(6000));
    expect(h.result.current.referencePin).toBeNull();
    h.rerender({ focusDrawingPin: { ...pin, nonce: 2 }, ready: true });
    expect(h.goTo).toHaveBeenCalledTimes(2);
  });
});

describe("pin placement", () => {
  function placementHarness(initial: Partial<PinPlacementOptions> = {}) {
    const onDrawingPinCaptured = vi.fn();
    const openPanelFor = vi.fn();
    const view = renderHook((options: Partial<PinPlacementOptions>) => usePinPlacement({ onDrawingPinCaptured, openPanelFor, ...options }), { initialProps: initial });
    return { ...view, onDrawingPinCaptured, openPanelFor };
  }

  it("arms a chat pin for each new nonce; the click is captured once and the target returns to issue", () => {
    const h = placementHarness({ armDrawingPinNonce: 1 });
    expect(h.result.current.armed).toBe(false);
    h.rerender({ armDrawingPinNonce: 2 });
    expect(h.result.current.chatArmed).toBe(true);
    act(() => h.result.current.place({ x: 1, y: 2, page: 0 }));
    act(() => h.result.current.place({ x: 3, y: 4, page: 0 }));
    expect(h.onDrawingPinCaptured).toHaveBeenCalledTimes(1);
    expect(h.onDrawingPinCaptured).toHaveBeenCalledWith({ x: 1, y: 2, page: 0 });
    expect(h.result.current).toMatchObject({ armed: false, target: "issue", pending: null });
    expect(h.openPanelFor).not.toHaveBeenCalled();
    h.rerender({ armDrawingPinNonce: 3 });
    act(() => h.result.current.cancelChat());
    expect(h.result.current).toMatchObject({ armed: false, target: "issue" });
  });

  it("keeps an issue or RFI pin pending and opens its panel; disarming the RFI drops it", () => {
    const h = placementHarness();
    act(() => h.result.current.toggleIssue());
    act(() => h.result.current.place({ x: 1, y: 2, page: 3 }));
    expect(h.result.current).toMatchObject({ armed: false, target: "issue", pending: { x: 1, y: 2, page: 3 } });
    expect(h.openPanelFor).toHaveBeenLastCalledWith("issue");
    act(() => h.result.current.toggleRfi());
    act(() => h.result.current.place({ x: 5, y: 6, page: 0 }));
    expect(h.openPanelFor).toHaveBeenLastCalledWith("rfi");
    act(() => h.result.current.toggleRfi());
    act(() => h.result.current.toggleRfi());
    expect(h.result.current).toMatchObject({ armed: false, target: "issue", pending: null });
    act(() => h.result.current.place({ x: 0, y: 0, page: 0 }));
    expect(h.openPanelFor).toHaveBeenCalledTimes(2);
  });
});
