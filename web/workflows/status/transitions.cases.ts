import cases from "./transitions.cases.json";
import type { WorkflowFamily } from "./statuses";

/** One step of a family's machine and whether the backend takes it (`via`: only that procedure). */
export interface TransitionCase {
  readonly family: WorkflowFamily;
  readonly from: string;
  readonly to: string;
  readonly legal: boolean;
  readonly via?: string;
}

export const TRANSITION_CASES = cases as readonly TransitionCase[];
