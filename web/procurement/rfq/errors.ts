import { ApiError, apiErrorMessage } from "../../core/diag/api-error";
import type { Translator } from "../../text/translator";

/** A refusal the user can act on in its dictionary text, any other failure as it came. */
export const rfqErrorText = (failure: unknown, t: Translator): string =>
  failure instanceof ApiError ? apiErrorMessage(failure, t) : failure instanceof Error ? failure.message : String(failure);
