import { useLayoutEffect, useState, type RefObject } from "react";

const OVERSCAN = 12;
// Before layout (and in a page without one) the list assumes a screenful.
const FALLBACK_VIEWPORT = 720;

/** The slice of fixed-height items worth rendering for the scroll box's current view. */
export function useVisibleRange(box: RefObject<HTMLElement | null>, count: number, itemHeight: number): { start: number; end: number } {
  const [view, setView] = useState({ top: 0, height: FALLBACK_VIEWPORT });
  useLayoutEffect(() => {
    const node = box.current;
    if (!node) return;
    const read = () => setView({ top: node.scrollTop, height: node.clientHeight || FALLBACK_VIEWPORT });
    read();
    node.addEventListener("scroll", read, { passive: true });
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(read) : null;
    observer?.observe(node);
    return () => {
      node.removeEventListener("scroll", read);
      observer?.disconnect();
    };
  }, [box]);
  const start = Math.max(0, Math.floor(view.top / itemHeight) - OVERSCAN);
  const end = Math.min(count, Math.ceil((view.top + view.height) / itemHeight) + OVERSCAN);
  return { start, end };
}
