// "Copied" feedback: which item was copied last, cleared 2,000 ms (or the given time) later.
import { useCallback, useEffect, useRef, useState } from "react";

export const COPIED_MS = 2000;

export function useCopied(ms: number = COPIED_MS): {
  copiedKey: string | null;
  /** False when the clipboard refused the text. */
  copy(key: string, text: () => Promise<string> | string): Promise<boolean>;
} {
  const [copiedKey, setCopiedKey] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = useCallback(async (key: string, text: () => Promise<string> | string) => {
    try {
      await navigator.clipboard.writeText(await text());
    } catch {
      // Clipboard and link failures are left without a mark.
      return false;
    }
    clearTimeout(timer.current);
    setCopiedKey(key);
    timer.current = setTimeout(() => setCopiedKey(null), ms);
    return true;
  }, [ms]);
  return { copiedKey, copy };
}
