// Where the AI command bar and edit bar sit: floating over the canvas, centred near its
// bottom, or in the side panel's column when the centred bars would cover that column (the
// edit bar rises to the side panel's height).
import { useCallback, useEffect, useRef, useState } from "react";

export type AiBarPlace = "canvas" | "side";

/** At this window width and below the side panel is hidden, so the bars always float. */
export const SIDE_PANEL_HIDDEN_AT_PX = 560;
/** The side panel's width with its 12 px margin either side. */
const SIDE_COLUMN_PX = 12 + 312 + 12;

/** The floating command bar's width over a canvas region of this width. */
export function floatingBarWidth(regionWidth: number, tablet: boolean): number {
  return tablet ? Math.min(520, regionWidth - 40) : Math.min(560, regionWidth - 220);
}

export function aiBarPlace(regionWidth: number, windowWidth: number, tablet: boolean): AiBarPlace {
  if (windowWidth <= SIDE_PANEL_HIDDEN_AT_PX) return "canvas";
  const rightEdge = (regionWidth + floatingBarWidth(regionWidth, tablet)) / 2;
  return rightEdge <= regionWidth - SIDE_COLUMN_PX ? "canvas" : "side";
}

/**
 * The bars' place, followed on every resize of the canvas region; `probe` goes on an element
 * as wide as the region. Before the region has a width the bars float.
 */
export function useAiBarPlace(tablet: boolean): { place: AiBarPlace; probe(node: HTMLElement | null): void } {
  const [widths, setWidths] = useState({ region: 0, window: 0 });
  const stop = useRef<() => void>(undefined);
  const probe = useCallback((node: HTMLElement | null) => {
    stop.current?.();
    stop.current = undefined;
    if (!node) return;
    const read = () => setWidths({ region: node.getBoundingClientRect().width, window: window.innerWidth });
    read();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(read) : null;
    observer?.observe(node);
    window.addEventListener("resize", read);
    stop.current = () => {
      observer?.disconnect();
      window.removeEventListener("resize", read);
    };
  }, []);
  useEffect(() => () => stop.current?.(), []);
  return { place: widths.region > 0 ? aiBarPlace(widths.region, widths.window, tablet) : "canvas", probe };
}
