// One running action at a time for a report screen: its failure logged under the reports' tag
// and shown translated in the error line.
import { ApiError, apiErrorMessage } from "../../core/diag/api-error";
import { useLang } from "../../text/lang";
import { translatorFor } from "../../text/translator";
import { errorText } from "../../workflows/status";
import { useRecordAction } from "../../workflows/records/useRecordAction";

export function useReportAction(tag = "reportsApi") {
  const t = translatorFor(useLang().lang);
  const action = useRecordAction((failure) => {
    console.warn(`[${tag}] 요청 실패`, failure);
    return failure instanceof ApiError ? apiErrorMessage(failure, t) : errorText(failure);
  });
  return { ...action, run: (work: () => Promise<unknown>) => action.run(work, true) };
}
