// The approval line (결재선): preparation, review and approval in turn. Every operation returns
// a new line and leaves the given one as it was; a refused one throws `ApprovalRefused`.

export type StepStatus = "pending" | "approved" | "rejected" | "skipped";
export type LineStatus = "in-progress" | "approved" | "rejected";

export interface ApprovalStep {
  order: number;
  role: string;
  assignee: string;
  status: StepStatus;
  signedAt?: string;
  comment?: string;
}

export interface ApprovalLineState {
  id: string;
  title: string;
  steps: readonly ApprovalStep[];
  currentStep: number;
  finalStatus: LineStatus;
  createdAt: string;
}

export class ApprovalRefused extends Error {
  override name = "ApprovalRefused";
}

const REFUSED = {
  approveClosed: "이미 종료된 결재선은 승인할 수 없습니다.",
  approveNotCurrent: "현재 결재 차례인 단계만 승인할 수 있습니다.",
  rejectClosed: "이미 종료된 결재선은 반려할 수 없습니다.",
  rejectNotCurrent: "현재 결재 차례인 단계만 반려할 수 있습니다.",
  rejectNeedsReason: "반려 시에는 반려 사유(의견)를 반드시 입력해야 합니다.",
} as const;

function lineId(now: number): string {
  const random = Array.from({ length: 6 }, () => Math.floor(Math.random() * 36).toString(36)).join("");
  return `apl_${now.toString(36)}_${random}`;
}

function pendingStep(step: { role: string; assignee: string }, order: number): ApprovalStep {
  return { order, role: step.role, assignee: step.assignee, status: "pending" };
}

function createLine(title: string, steps: readonly { role: string; assignee: string }[], now = new Date()): ApprovalLineState {
  return {
    id: lineId(now.getTime()),
    title,
    steps: steps.map(pendingStep),
    currentStep: 0,
    finalStatus: "in-progress",
    createdAt: now.toISOString(),
  };
}

function getCurrentApprover(line: ApprovalLineState): ApprovalStep | null {
  return line.finalStatus === "in-progress" ? (line.steps[line.currentStep] ?? null) : null;
}

function checkTurn(line: ApprovalLineState, order: number, closed: string, notCurrent: string): void {
  if (line.finalStatus !== "in-progress") throw new ApprovalRefused(closed);
  if (order !== line.currentStep || !line.steps[order]) throw new ApprovalRefused(notCurrent);
}

function approve(line: ApprovalLineState, order: number, comment?: string, now = new Date()): ApprovalLineState {
  checkTurn(line, order, REFUSED.approveClosed, REFUSED.approveNotCurrent);
  const step = line.steps[order]!;
  const kept = comment ?? step.comment;
  const signed: ApprovalStep = {
    order,
    role: step.role,
    assignee: step.assignee,
    status: "approved",
    signedAt: now.toISOString(),
    ...(kept !== undefined && { comment: kept }),
  };
  const steps = line.steps.map((s) => (s.order === order ? signed : s));
  const last = order === line.steps.length - 1;
  return { ...line, steps, currentStep: last ? order : order + 1, finalStatus: last ? "approved" : "in-progress" };
}

function reject(line: ApprovalLineState, order: number, comment: string | undefined, now = new Date()): ApprovalLineState {
  checkTurn(line, order, REFUSED.rejectClosed, REFUSED.rejectNotCurrent);
  if (!comment?.trim()) throw new ApprovalRefused(REFUSED.rejectNeedsReason);
  const steps = line.steps.map((s): ApprovalStep => {
    if (s.order === order) return { ...s, status: "rejected", signedAt: now.toISOString(), comment };
    return s.status === "pending" ? { ...s, status: "skipped" } : s;
  });
  return { ...line, steps, finalStatus: "rejected" };
}

function reset(line: ApprovalLineState): ApprovalLineState {
  return { ...line, steps: line.steps.map((s) => pendingStep(s, s.order)), currentStep: 0, finalStatus: "in-progress" };
}

export const ApprovalLine = { createLine, getCurrentApprover, approve, reject, reset } as const;
