// A failed procurement call as the screens show it: without a connection the network text
// (these screens are online-only), a refusal the user can act on or a lost race in its
// dictionary text, otherwise the backend's own message.
import { useMemo } from "react";
import { ApiError, apiErrorMessage, isStaleWrite } from "../core/diag/api-error";
import { useLang } from "../text/lang";
import { translatorFor, type Translator } from "../text/translator";

const NETWORK = /failed to fetch|networkerror|network request failed|load failed|fetch failed/i;

export function failureText(failure: unknown, t: Translator, online = typeof navigator === "undefined" || navigator.onLine): string {
  if (failure instanceof ApiError || isStaleWrite(failure)) return apiErrorMessage(failure, t);
  const message = failure instanceof Error ? failure.message : String(failure);
  return !online || NETWORK.test(message) ? t("apiErr_network") : message;
}

export function useFailureText(): (failure: unknown) => string {
  const { lang } = useLang();
  return useMemo(() => {
    const t = translatorFor(lang);
    return (failure: unknown) => failureText(failure, t);
  }, [lang]);
}
