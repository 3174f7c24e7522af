// A mark that clears itself: the last value flashed, gone after its time.
import { useCallback, useEffect, useRef, useState } from "react";

export const PIN_FLASH_MS = 2400;
export const REFERENCE_PIN_MS = 6000;

export function useFlash<T>(ms: number): [T | null, (value: T) => void] {
  const [value, setValue] = useState<T | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const flash = useCallback(
    (next: T) => {
      clearTimeout(timer.current);
      setValue(next);
      timer.current = setTimeout(() => setValue(null), ms);
    },
    [ms],
  );
  return [value, flash];
}
