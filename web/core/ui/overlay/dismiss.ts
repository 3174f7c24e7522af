import { useEffect, type RefObject } from "react";

/** Closes on a pointer-down outside, listened to from the next tick so the opening click does not count. */
export function useOutsidePointerDown(ref: RefObject<HTMLElement | null>, onOutside: () => void, active: boolean): void {
  useEffect(() => {
    if (!active) return;
    const onDown = (event: PointerEvent) => {
      const node = ref.current;
      if (node && event.target instanceof Node && !node.contains(event.target)) onOutside();
    };
    const timer = setTimeout(() => document.addEventListener("pointerdown", onDown, true), 0);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("pointerdown", onDown, true);
    };
  }, [ref, onOutside, active]);
}

/** Escape closes, and the page does not see it. */
export function useEscape(onEscape: () => void, active: boolean): void {
  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      onEscape();
    };
    document.addEventListener("keydown", onKey, true);
    return () => document.removeEventListener("keydown", onKey, true);
  }, [onEscape, active]);
}

/** Re-runs the placement on resize and on scrolling of any container. */
export function useReplace(place: () => void, active: boolean): void {
  useEffect(() => {
    if (!active) return;
    window.addEventListener("resize", place);
    window.addEventListener("scroll", place, true);
    return () => {
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", place, true);
    };
  }, [place, active]);
}

export const FOCUSABLE = 'input, textarea, select, button, [tabindex]:not([tabindex="-1"])';
