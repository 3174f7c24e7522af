import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";

// Callers pass inline callbacks; listening through the latest one keeps the listeners
// (and the next-tick arming of the outside listener) from being redone on every render.
function useLatest<T>(value: T): { readonly current: T } {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}

/** Closes on a pointer-down outside, listened to from the next tick so the opening click does not count. */
export function useOutsidePointerDown(ref: RefObject<HTMLElement | null>, onOutside: () => void, active: boolean): void {
  const latest = useLatest(onOutside);
  useEffect(() => {
    if (!active) return;
    const onDown = (event: PointerEvent) => {
      const node = ref.current;
      if (node && event.target instanceof Node && !node.contains(event.target)) latest.current();
    };
    const timer = setTimeout(() => document.addEventListener("pointerdown", onDown, true), 0);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("pointerdown", onDown, true);
    };
  }, [ref, latest, active]);
}

/** Escape closes, and the page does not see it. */
export function useEscape(onEscape: () => void, active: boolean): void {
  const latest = useLatest(onEscape);
  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      latest.current();
    };
    document.addEventListener("keydown", onKey, true);
    return () => document.removeEventListener("keydown", onKey, true);
  }, [latest, active]);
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
