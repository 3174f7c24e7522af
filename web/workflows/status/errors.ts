// The backend refuses workflow steps in Korean; these shapes are turned into the
// record family's own texts and every other message is shown as it came.
import { errorText } from "./values";

export type WorkflowErrorKind =
  | { kind: "illegal"; from: string; to: string }
  | { kind: "denied" }
  | { kind: "conflict" }
  | { kind: "answerNotAllowed"; status: string }
  | { kind: "other"; message: string };

const ILLEGAL = /^허용되지 않은 상태 전이입니다 \((.+) → (.+)\)$/u;
const ANSWER_NOT_ALLOWED = /상태에서만 회신할 수 있습니다 \(현재 ([^)]+)\)/u;

export function classifyWorkflowError(error: unknown): WorkflowErrorKind {
  const message = errorText(error);
  const illegal = ILLEGAL.exec(message);
  if (illegal) return { kind: "illegal", from: illegal[1]!, to: illegal[2]! };
  if (message.includes("이 상태 전이 권한이 없습니다")) return { kind: "denied" };
  if (message.startsWith("conflict")) return { kind: "conflict" };
  const answer = ANSWER_NOT_ALLOWED.exec(message);
  if (answer) return { kind: "answerNotAllowed", status: answer[1]! };
  return { kind: "other", message };
}

/** The `detail` texts of one family's namespace (`issues`, `rfi`, `submittal`). */
export interface WorkflowDetailTexts {
  readonly illegalTransition: (from: string, to: string) => string;
  readonly illegalHintToClosed?: string;
  readonly transitionDenied: string;
  readonly conflict: string;
  readonly answerNotAllowed?: (status: string) => string;
}

export function workflowErrorMessage(
  error: unknown,
  statusLabel: (status: string) => string,
  detail: WorkflowDetailTexts,
): string {
  const refusal = classifyWorkflowError(error);
  switch (refusal.kind) {
    case "illegal": {
      const text = detail.illegalTransition(statusLabel(refusal.from), statusLabel(refusal.to));
      return refusal.to === "closed" && detail.illegalHintToClosed ? `${text} ${detail.illegalHintToClosed}` : text;
    }
    case "denied":
      return detail.transitionDenied;
    case "conflict":
      return detail.conflict;
    case "answerNotAllowed":
      return detail.answerNotAllowed ? detail.answerNotAllowed(statusLabel(refusal.status)) : errorText(error);
    case "other":
      return refusal.message;
  }
}
