// Other screens open the editor on an issue, an RFI, a markup or a chat drawing pin: each
// request is handled once, when the document is ready and its target is known.
import { useEffect, useRef } from "react";
import type { Point } from "../../markups/markup";
import type { FocusDrawingPin } from "../contract";
import { PIN_FLASH_MS, REFERENCE_PIN_MS, useFlash } from "./useFlash";

export interface PinSpot {
  pageIndex: number;
  x: number;
  y: number;
}

export interface FocusInputs {
  ready: boolean;
  focusIssueId?: string;
  focusRfiId?: string;
  focusMarkupId?: string;
  focusDrawingPin?: FocusDrawingPin;
  issuePin(id: string): PinSpot | null;
  rfiPin(id: string): PinSpot | null;
  /** The markup's page and the mean of its points; nothing while it is not in the store. */
  markupSpot(id: string): PinSpot | null;
  /** Switch to the page and centre the view on the point. */
  goTo(pageIndex: number, point: Point): void;
  openIssues(): void;
  openRfis(): void;
}

/** Runs `apply` once per key: `open` as soon as the key arrives, `apply` once it returns true. */
function useOnce(key: string | number | undefined, open: (() => void) | null, apply: () => boolean, deps: readonly unknown[]) {
  const opened = useRef<string | number | undefined>(undefined);
  const done = useRef<string | number | undefined>(undefined);
  useEffect(() => {
    if (key === undefined || key === "") return;
    if (open && opened.current !== key) {
      opened.current = key;
      open();
    }
    if (done.current !== key && apply()) done.current = key;
  }, [key, ...deps]); // eslint-disable-line react-hooks/exhaustive-deps -- the key and the state it waits for
}

export function useFocusFlows(inputs: FocusInputs) {
  const [flashIssueId, flashIssue] = useFlash<string>(PIN_FLASH_MS);
  const [flashRfiId, flashRfi] = useFlash<string>(PIN_FLASH_MS);
  const [referencePin, showReferencePin] = useFlash<PinSpot>(REFERENCE_PIN_MS);
  const latest = useRef(inputs);
  latest.current = inputs;
  const { ready } = inputs;

  const focusPin = (spot: PinSpot | null, flash: () => void): boolean => {
    if (!latest.current.ready || !spot) return false;
    latest.current.goTo(spot.pageIndex, spot);
    flash();
    return true;
  };

  const issueSpot = inputs.focusIssueId ? inputs.issuePin(inputs.focusIssueId) : null;
  useOnce(inputs.focusIssueId, () => latest.current.openIssues(), () => focusPin(issueSpot, () => flashIssue(inputs.focusIssueId!)), [ready, issueSpot?.pageIndex, issueSpot?.x, issueSpot?.y]);

  const rfiSpot = inputs.focusRfiId ? inputs.rfiPin(inputs.focusRfiId) : null;
  useOnce(inputs.focusRfiId, () => latest.current.openRfis(), () => focusPin(rfiSpot, () => flashRfi(inputs.focusRfiId!)), [ready, rfiSpot?.pageIndex, rfiSpot?.x, rfiSpot?.y]);

  const markupSpot = inputs.focusMarkupId ? inputs.markupSpot(inputs.focusMarkupId) : null;
  useOnce(inputs.focusMarkupId, null, () => focusPin(markupSpot, () => {}), [ready, markupSpot?.pageIndex, markupSpot?.x, markupSpot?.y]);

  const drawingPin = inputs.focusDrawingPin;
  useOnce(
    drawingPin?.nonce,
    null,
    () => {
      if (!drawingPin) return false;
      const spot = { pageIndex: drawingPin.page, x: drawingPin.x, y: drawingPin.y };
      return focusPin(spot, () => showReferencePin(spot));
    },
    [ready],
  );

  return {
    flashIssueId,
    flashRfiId,
    referencePin,
    /** A pin picked in a panel or on the canvas: centred and flashed. */
    focusIssuePin: (id: string) => focusPin(latest.current.issuePin(id), () => flashIssue(id)),
    focusRfiPin: (id: string) => focusPin(latest.current.rfiPin(id), () => flashRfi(id)),
  };
}
