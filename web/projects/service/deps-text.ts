// What still points at a drawing, as the delete refusal names it.
import { fillPlaceholders, translatorFor, type Translator } from "../../text/translator";

export interface SheetDeps {
  issues: number;
  rfis: number;
  submittals: number;
}

/** The non-zero parts, issues then RFIs then submittals, joined by "·"; "" when none. */
export function depsText(deps: SheetDeps, t: Translator = translatorFor("ko")): string {
  const parts: Array<[string, number]> = [
    ["psv_deps_issues", deps.issues],
    ["psv_deps_rfis", deps.rfis],
    ["psv_deps_submittals", deps.submittals],
  ];
  return parts
    .filter(([, n]) => n > 0)
    .map(([key, n]) => fillPlaceholders(t(key), { n }))
    .join("·");
}
