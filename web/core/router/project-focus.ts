// The record a project page is asked to show: at most one id, for its record tab.
import type { ProjectTab } from "./paths";

export type RecordKind = "issue" | "rfi" | "submittal";

export interface ProjectFocus {
  issueId?: string;
  rfiId?: string;
  submittalId?: string;
  /** Also open the record on its drawing in the editor (a notification's issue). */
  onDrawing?: boolean;
}

const TAB_OF: Record<RecordKind, ProjectTab> = { issue: "issues", rfi: "rfi", submittal: "submittal" };
const FIELD_OF: Record<RecordKind, keyof ProjectFocus> = { issue: "issueId", rfi: "rfiId", submittal: "submittalId" };

/** The tab and focus that open one record. */
export function recordTarget(kind: RecordKind, id: string, onDrawing = false): { tab: ProjectTab; focus: ProjectFocus } {
  return { tab: TAB_OF[kind], focus: { [FIELD_OF[kind]]: id, ...(onDrawing ? { onDrawing } : {}) } };
}

/** On a tab change the other tabs' ids go, so coming back later highlights nothing again. */
export function focusForTab(focus: ProjectFocus, tab: ProjectTab): ProjectFocus {
  const kind = (Object.keys(TAB_OF) as RecordKind[]).find((k) => TAB_OF[k] === tab);
  const field = kind && FIELD_OF[kind];
  const next: ProjectFocus = field && focus[field] ? { [field]: focus[field], ...(focus.onDrawing ? { onDrawing: true } : {}) } : {};
  const same = ([...Object.values(FIELD_OF), "onDrawing"] as (keyof ProjectFocus)[]).every((f) => next[f] === focus[f]);
  return same ? focus : next;
}
