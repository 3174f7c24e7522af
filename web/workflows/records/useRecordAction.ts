// One busy flag and one error bar for a record's drawer: an action runs at a time, and its
// failure shows as the backend's message or, for status steps, in the family's own words.
import { useState } from "react";
import { errorText } from "../status";

export function useRecordAction(translateRefusal: (error: unknown) => string) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const run = async (action: () => Promise<unknown>, translate = false): Promise<boolean> => {
    setBusy(true);
    setError("");
    try {
      await action();
      return true;
    } catch (failure) {
      setError(translate ? translateRefusal(failure) : errorText(failure));
      return false;
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, setError, run };
}

/** One action at a time for a section that reloads after each and reports failures upward. */
export function useReloadingAction(onChanged: () => void | Promise<void>, onError: (message: string) => void) {
  const [busy, setBusy] = useState(false);
  const run = async (action: () => Promise<unknown>): Promise<void> => {
    setBusy(true);
    try {
      await action();
      await onChanged();
    } catch (failure) {
      onError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };
  return { busy, run };
}
