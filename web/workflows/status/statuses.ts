// Status machines of the four workflow families as the client shows them. The backend
// alone decides whether a step is legal and permitted; these lists only decide what is
// offered. server/sql/060_workflow.sql seeds the same steps (transitions.cases.json
// holds both sides to one list).

export const ISSUE_STATUSES = ["open", "inProgress", "ready", "closed"] as const;
export type IssueStatus = (typeof ISSUE_STATUSES)[number];

export const RFI_STATUSES = ["draft", "open", "inReview", "answered", "closed", "void"] as const;
export type RfiStatus = (typeof RFI_STATUSES)[number];

export const SUBMITTAL_STATUSES = [
  "draft",
  "open",
  "inReview",
  "revise",
  "approved",
  "rejected",
  "closed",
  "void",
] as const;
export type SubmittalStatus = (typeof SUBMITTAL_STATUSES)[number];

export const CHANGE_ORDER_STATUSES = ["draft", "open", "approved", "rejected", "closed", "void"] as const;
export type ChangeOrderStatus = (typeof CHANGE_ORDER_STATUSES)[number];

export type WorkflowFamily = "issue" | "rfi" | "submittal" | "changeOrder" | "rfq" | "action";

/** A normaliser that keeps a listed value and maps anything else to `fallback`. */
export function normalizer<S extends string>(statuses: readonly S[], fallback: S): (value: unknown) => S {
  return (value) => (statuses as readonly unknown[]).includes(value) ? (value as S) : fallback;
}

export const normalizeIssueStatus = normalizer(ISSUE_STATUSES, "open");
export const normalizeRfiStatus = normalizer(RFI_STATUSES, "open");
export const normalizeSubmittalStatus = normalizer(SUBMITTAL_STATUSES, "open");

const ISSUE_COLORS: Record<IssueStatus, string> = {
  open: "#ef4444",
  inProgress: "#f59e0b",
  ready: "#3b82f6",
  closed: "#22c55e",
};
const RFI_COLORS: Record<RfiStatus, string> = {
  draft: "#94a3b8",
  open: "#3b82f6",
  inReview: "#f59e0b",
  answered: "#14b8a6",
  closed: "#0a865d",
  void: "#9ca3af",
};
const SUBMITTAL_COLORS: Record<SubmittalStatus, string> = {
  draft: "#94a3b8",
  open: "#3b82f6",
  inReview: "#f59e0b",
  revise: "#e0a700",
  approved: "#0a865d",
  rejected: "#e5484d",
  closed: "#0a865d",
  void: "#9ca3af",
};

function own<T>(table: Record<string, T>, key: unknown): T | undefined {
  return typeof key === "string" && Object.hasOwn(table, key) ? table[key] : undefined;
}

/** Screens pass the normalised status; a raw value outside the four is grey. */
export function issueStatusColor(status: unknown): string {
  return own(ISSUE_COLORS, status) ?? "#6b7280";
}
export function rfiStatusColor(status: unknown): string {
  return own(RFI_COLORS, status) ?? RFI_COLORS.open;
}
export function submittalStatusColor(status: unknown): string {
  return own(SUBMITTAL_COLORS, status) ?? SUBMITTAL_COLORS.open;
}

export function issueStatusRank(status: unknown): number {
  return ISSUE_STATUSES.indexOf(normalizeIssueStatus(status));
}
export function rfiStatusRank(status: unknown): number {
  return RFI_STATUSES.indexOf(normalizeRfiStatus(status));
}
export function submittalStatusRank(status: unknown): number {
  return SUBMITTAL_STATUSES.indexOf(normalizeSubmittalStatus(status));
}

const ISSUE_NEXT: Record<IssueStatus, readonly IssueStatus[]> = {
  open: ["inProgress"],
  inProgress: ["ready"],
  ready: ["closed", "inProgress", "open"],
  closed: ["open"],
};
const RFI_NEXT: Record<RfiStatus, readonly RfiStatus[]> = {
  draft: ["open"],
  open: ["inReview", "void"],
  inReview: ["open", "void"],
  answered: ["closed", "open"],
  closed: ["open"],
  void: [],
};
const SUBMITTAL_NEXT: Record<SubmittalStatus, readonly SubmittalStatus[]> = {
  draft: ["open"],
  open: ["inReview", "void"],
  inReview: ["void"],
  revise: ["open"],
  approved: ["closed", "open"],
  rejected: ["closed"],
  closed: [],
  void: [],
};
/** The steps the change-order screens offer (open → approved only through its procedure). */
export const CHANGE_ORDER_NEXT: Record<ChangeOrderStatus, readonly ChangeOrderStatus[]> = {
  draft: ["open"],
  open: ["approved", "rejected"],
  approved: ["closed"],
  rejected: ["open"],
  closed: [],
  void: [],
};

/** The steps the RFQ screens offer (sent → awarded only by awarding a quote). */
export const RFQ_NEXT: Readonly<Record<string, readonly string[]>> = {
  draft: ["sent"],
  sent: ["void"],
  awarded: ["closed", "void"],
  closed: [],
  void: [],
};

/** The steps of an inbox action (completing needs evidence or a waiver, blocking a reason). */
export const ACTION_NEXT: Readonly<Record<string, readonly string[]>> = {
  proposed: ["assigned", "cancelled"],
  assigned: ["accepted", "cancelled"],
  accepted: ["in_progress", "cancelled"],
  in_progress: ["blocked", "completed", "cancelled"],
  blocked: ["in_progress", "cancelled"],
  completed: [],
  cancelled: [],
};

export function issueNextStatuses(status: unknown): readonly IssueStatus[] {
  return ISSUE_NEXT[normalizeIssueStatus(status)];
}
export function rfiNextStatuses(status: unknown): readonly RfiStatus[] {
  return RFI_NEXT[normalizeRfiStatus(status)];
}
export function submittalNextStatuses(status: unknown): readonly SubmittalStatus[] {
  return SUBMITTAL_NEXT[normalizeSubmittalStatus(status)];
}

/** Every family's offered steps, by raw status; what the backend's seed must match. */
export const OFFERED_TRANSITIONS: Record<WorkflowFamily, Record<string, readonly string[]>> = {
  issue: ISSUE_NEXT,
  rfi: RFI_NEXT,
  submittal: SUBMITTAL_NEXT,
  changeOrder: CHANGE_ORDER_NEXT,
  rfq: RFQ_NEXT,
  action: ACTION_NEXT,
};

export type IssueTransitionKind = "advance" | "reject" | "recheckFail" | "reopen";

export function issueTransitionKind(from: unknown, to: unknown): IssueTransitionKind {
  if (from === "ready" && to === "inProgress") return "reject";
  if (from === "ready" && to === "open") return "recheckFail";
  if (from === "closed" && to === "open") return "reopen";
  return "advance";
}

/** The key of `issues.transition` that labels the button of a step. */
export function issueTransitionLabelKey(
  from: unknown,
  to: IssueStatus,
): "toInProgress" | "toReady" | "toClosed" | "reject" | "recheckFail" | "reopen" | null {
  const kind = issueTransitionKind(from, to);
  if (kind !== "advance") return kind;
  if (to === "inProgress") return "toInProgress";
  if (to === "ready") return "toReady";
  if (to === "closed") return "toClosed";
  return null;
}

export const rfiAcceptsAnswer = (status: unknown): boolean => status === "open" || status === "inReview";
export const submittalCanCompile = (status: unknown): boolean => status === "inReview";

/** Terminal statuses per record kind of the personal work list. */
export const workflowDoneStatuses: Record<"issue" | "rfi" | "submittal", ReadonlySet<string>> = {
  issue: new Set(["closed"]),
  rfi: new Set(["answered", "closed", "void"]),
  submittal: new Set(["approved", "rejected", "closed", "void"]),
};

export type ChangeOrderTone = "neutral" | "info" | "ok" | "bad" | "muted";
const CHANGE_ORDER_TONES: Record<string, ChangeOrderTone> = {
  draft: "neutral",
  closed: "neutral",
  open: "info",
  approved: "ok",
  rejected: "bad",
  void: "muted",
};
export function changeOrderTone(status: unknown): ChangeOrderTone {
  return own(CHANGE_ORDER_TONES, status) ?? "neutral";
}
export const CHANGE_ORDER_REASONS = ["scope", "budget", "schedule", "design", "other"] as const;
export type ChangeOrderReason = (typeof CHANGE_ORDER_REASONS)[number];
export const normalizeChangeOrderReason = normalizer(CHANGE_ORDER_REASONS, "other");
export const CHANGE_ORDER_LINK_TYPES = ["submittal", "markup", "issue"] as const;
