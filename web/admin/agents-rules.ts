// The agents board's rules: which agent holds a queue item (no column says it, so it is
// inferred), what needs a person, and each agent's activity feed. Pure.
import type { DevQueueItem } from "./pipeline-service";

export type AgentRole = "autodev" | "heal" | "resolve" | "director" | "human";
export const AGENT_ROLES: readonly AgentRole[] = ["autodev", "heal", "resolve", "director", "human"];

type Item = Pick<DevQueueItem, "status" | "needs_approval" | "pr_url" | "ai_verdict" | "metadata" | "run_metrics">;

const meta = (item: Pick<DevQueueItem, "metadata">) => item.metadata ?? {};
const hold = (item: Item): string | null => (typeof meta(item).hold === "string" ? (meta(item).hold as string) : null);
const escalation = (item: Pick<DevQueueItem, "metadata">): { status?: unknown; from?: unknown; at?: unknown; reason?: unknown } | null => {
  const e = meta(item).escalation;
  return e && typeof e === "object" ? (e as Record<string, unknown>) : null;
};
export const hasOpenEscalation = (item: Pick<DevQueueItem, "metadata">): boolean => escalation(item)?.status === "open";
const resolverBlocked = (item: Item): boolean => meta(item).resolver_blocked === true || meta(item).resolver_blocked === "true";
const numberAt = (item: Item, key: string): number | null => {
  const value = meta(item)[key];
  return typeof value === "number" && Number.isFinite(value) ? value : null;
};

export function inferAgentRole(item: Item): AgentRole {
  const h = hold(item);
  if (item.status === "shipped" || item.status === "dismissed") return "autodev";
  if (item.needs_approval && (h === "human_review" || h === "human_approval" || h === "conflict-needs-human" || hasOpenEscalation(item))) return "human";
  if (item.needs_approval && item.pr_url && h !== "human_review" && h !== "conflict-needs-human" && !resolverBlocked(item)) return "resolve";
  if (meta(item).conflict_seen_at) return "resolve";
  const heals = numberAt(item, "heal_attempts");
  if (item.status === "queued" && item.run_metrics?.outcome === "failed" && (heals === null || heals < 3)) return "heal";
  if (meta(item).requeued_by === "director" || meta(item).stuck_recovered_by === "director" || (numberAt(item, "director_requeues") ?? 0) > 0)
    return "director";
  const verdictOk = item.ai_verdict === null || item.ai_verdict === undefined || item.ai_verdict === "real" || item.ai_verdict === "deferred";
  if (item.status === "in_progress" || (item.status === "queued" && !item.needs_approval && !item.pr_url && !h && verdictOk)) return "autodev";
  return item.needs_approval ? "human" : "autodev";
}

export type HumanReason = "decompose" | "review" | "conflict" | "founder" | "escalation" | "approval";

/** Why an open item needs a person, first match; null when it does not. */
export function humanAttention(item: Item): HumanReason | null {
  if (item.status === "shipped" || item.status === "dismissed") return null;
  const h = hold(item);
  if (h === "build-fails-decompose") return "decompose";
  if (h === "human_review") return "review";
  if (h === "conflict-needs-human") return "conflict";
  if (h === "founder_decisions_pending" || h === "founder_serviceKey_pending") return "founder";
  if (hasOpenEscalation(item)) return "escalation";
  return item.needs_approval ? "approval" : null;
}

export function humanReasonText(item: Pick<DevQueueItem, "metadata">): string | null {
  const reason = escalation(item)?.reason ?? meta(item).hold_reason;
  return typeof reason === "string" && reason ? reason : null;
}

export type FeedAction =
  | "pr"
  | "deferred"
  | "failed"
  | "merged"
  | "redeveloped"
  | "conflict"
  | "heal_retry"
  | "director_requeue"
  | "director_stuck";
export interface FeedRow {
  at: string;
  action: FeedAction;
  item: DevQueueItem;
}
export type Feeds = Record<Exclude<AgentRole, "human">, FeedRow[]>;

const text = (value: unknown): string | null => (typeof value === "string" && value ? value : null);

/** Each agent's activity, newest first; ties by action name. */
export function agentFeeds(items: readonly DevQueueItem[]): Feeds {
  const feeds: Feeds = { autodev: [], heal: [], resolve: [], director: [] };
  for (const item of items) {
    const m = meta(item);
    const outcome = item.run_metrics?.outcome;
    const runAt = text(item.run_metrics?.at);
    if (runAt && (outcome === "pr" || outcome === "deferred" || outcome === "failed")) feeds.autodev.push({ at: runAt, action: outcome, item });
    const merged = text(m.auto_merged_at);
    if (merged) feeds.resolve.push({ at: merged, action: "merged", item });
    const redeveloped = text(m.redeveloped_at);
    if (redeveloped) feeds.resolve.push({ at: redeveloped, action: "redeveloped", item });
    const esc = escalation(item);
    if (resolverBlocked(item) || esc?.from === "resolver") feeds.resolve.push({ at: text(esc?.at) ?? item.updated_at, action: "conflict", item });
    const heal = text(m.heal_at);
    if (heal) feeds.heal.push({ at: heal, action: "heal_retry", item });
    if (m.requeued_by === "director" || (typeof m.director_requeues === "number" && m.director_requeues > 0))
      feeds.director.push({ at: item.updated_at, action: "director_requeue", item });
    if (m.stuck_recovered_by === "director") feeds.director.push({ at: item.updated_at, action: "director_stuck", item });
  }
  for (const rows of Object.values(feeds))
    rows.sort((a, b) => (Date.parse(b.at) || 0) - (Date.parse(a.at) || 0) || a.action.localeCompare(b.action));
  return feeds;
}

/** Whole hours since the oldest update among the items, or null without items. */
export function oldestHours(items: readonly Pick<DevQueueItem, "updated_at">[], now: number): number | null {
  const times = items.map((i) => Date.parse(i.updated_at)).filter(Number.isFinite);
  return times.length ? Math.round((now - Math.min(...times)) / 3_600_000) : null;
}
