// Pin placement over the canvas: armed for an issue, an RFI or a chat drawing pin, and the
// pin placed for an issue or RFI waiting for its record.
import { useCallback, useEffect, useRef, useState } from "react";
import type { DrawingPinSpot } from "../contract";

export type PinTarget = "issue" | "rfi" | "chat";

export interface PinPlacementOptions {
  armDrawingPinNonce?: number;
  onDrawingPinCaptured?: (spot: DrawingPinSpot) => void;
  /** The issue or RFI panel to open for the placed pin. */
  openPanelFor(target: "issue" | "rfi"): void;
}

export function usePinPlacement({ armDrawingPinNonce, onDrawingPinCaptured, openPanelFor }: PinPlacementOptions) {
  const [armed, setArmed] = useState(false);
  const [target, setTarget] = useState<PinTarget>("issue");
  const [pending, setPending] = useState<DrawingPinSpot | null>(null);

  // Each new nonce arms a chat drawing pin.
  const lastNonce = useRef(armDrawingPinNonce);
  useEffect(() => {
    if (armDrawingPinNonce === undefined || armDrawingPinNonce === lastNonce.current) return;
    lastNonce.current = armDrawingPinNonce;
    setTarget("chat");
    setArmed(true);
  }, [armDrawingPinNonce]);

  const place = useCallback(
    (spot: DrawingPinSpot) => {
      if (!armed) return;
      setArmed(false);
      if (target === "chat") {
        setTarget("issue");
        onDrawingPinCaptured?.(spot);
        return;
      }
      setPending(spot);
      openPanelFor(target);
    },
    [armed, target, onDrawingPinCaptured, openPanelFor],
  );

  return {
    armed,
    target,
    pending,
    chatArmed: armed && target === "chat",
    place,
    toggleIssue: () => {
      if (armed && target === "issue") setArmed(false);
      else {
        setTarget("issue");
        setArmed(true);
      }
    },
    toggleRfi: () => {
      if (armed && target === "rfi") {
        setArmed(false);
        setTarget("issue");
        setPending(null);
      } else {
        setTarget("rfi");
        setArmed(true);
      }
    },
    /** Escape while a chat pin is armed. */
    cancelChat: () => {
      setArmed(false);
      setTarget("issue");
    },
    clearPending: () => setPending(null),
    /** After an RFI was created from the pending pin. */
    rfiCreated: () => {
      setPending(null);
      setTarget("issue");
      setArmed(false);
    },
  };
}

export type PinPlacement = ReturnType<typeof usePinPlacement>;
