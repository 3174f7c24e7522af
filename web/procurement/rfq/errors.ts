import { useMemo } from "react";
import { ApiError, apiErrorMessage } from "../../core/diag/api-error";
import { useLang } from "../../text/lang";
import { translatorFor, type Translator } from "../../text/translator";
import { failureText } from "../failure";

/** A refusal the user can act on in its dictionary text, any other failure as it came. */
export const rfqErrorText = (failure: unknown, t: Translator): string =>
  failure instanceof ApiError ? apiErrorMessage(failure, t) : failureText(failure, t);

export function useRfqErrorText(): (failure: unknown) => string {
  const { lang } = useLang();
  return useMemo(() => {
    const t = translatorFor(lang);
    return (failure: unknown) => rfqErrorText(failure, t);
  }, [lang]);
}
