// The pipeline tabs' fixed rules: work stages and orders, display formats and summaries.
// Pure, so they are tested without a page.
import type { Lang } from "../text/language";
import type { DevDecision, DevQueueItem, MarketingTask } from "./pipeline-service";

export type WorkStage = "review" | "shipped" | "dismissed" | "developing" | "todo" | "parked";
const STAGE_ORDER: readonly WorkStage[] = ["review", "developing", "todo", "parked", "shipped", "dismissed"];

export const priorityOf = (item: Pick<DevQueueItem, "priority">): number =>
  typeof item.priority === "number" && Number.isFinite(item.priority) ? item.priority : 5;
const updated = (item: Pick<DevQueueItem, "updated_at">): number => Date.parse(item.updated_at) || 0;

export const isOpenDecision = (d: Pick<DevDecision, "status">): boolean => d.status === "pending" || d.status === "needs_changes";

/** The open decisions of each queue item, by item id. */
export function openDecisionsByItem(decisions: readonly DevDecision[]): Map<string, DevDecision[]> {
  const out = new Map<string, DevDecision[]>();
  for (const d of decisions) {
    if (!d.dev_queue_id || !isOpenDecision(d)) continue;
    out.set(d.dev_queue_id, [...(out.get(d.dev_queue_id) ?? []), d]);
  }
  return out;
}

export function workStage(item: Pick<DevQueueItem, "status" | "ai_verdict">, hasOpenDecision: boolean): WorkStage {
  if (hasOpenDecision) return "review";
  if (item.status === "shipped") return "shipped";
  if (item.status === "dismissed") return "dismissed";
  if (item.status === "in_progress") return "developing";
  return item.status === "queued" && item.ai_verdict === "real" ? "todo" : "parked";
}

/** Stage, then priority (missing 5), then the latest update first. */
export function sortWork(items: readonly DevQueueItem[], open: Map<string, unknown[]>): { item: DevQueueItem; stage: WorkStage }[] {
  return items
    .map((item) => ({ item, stage: workStage(item, (open.get(item.id)?.length ?? 0) > 0) }))
    .sort(
      (a, b) =>
        STAGE_ORDER.indexOf(a.stage) - STAGE_ORDER.indexOf(b.stage) || priorityOf(a.item) - priorityOf(b.item) || updated(b.item) - updated(a.item),
    );
}

/** Needing approval first, then priority (missing 5), then the latest update first. */
export function sortAutodev(items: readonly DevQueueItem[]): DevQueueItem[] {
  return [...items].sort(
    (a, b) => Number(b.needs_approval) - Number(a.needs_approval) || priorityOf(a) - priorityOf(b) || updated(b) - updated(a),
  );
}

/** Keeps n − 1 characters and adds "…" when the text is longer than n. */
export function cutText(text: string | null | undefined, n: number): string {
  const value = text ?? "";
  const chars = Array.from(value);
  return chars.length > n ? `${chars.slice(0, n - 1).join("")}…` : value;
}

/** Rounded seconds: "42s", "3m", "3m 5s"; "—" when missing or negative. */
export function formatDuration(seconds: unknown): string {
  if (typeof seconds !== "number" || !Number.isFinite(seconds) || seconds < 0) return "—";
  const total = Math.round(seconds);
  if (total < 60) return `${total}s`;
  const rest = total % 60;
  return rest ? `${Math.floor(total / 60)}m ${rest}s` : `${Math.floor(total / 60)}m`;
}

export function formatNumber(value: unknown, lang: Lang): string {
  return typeof value === "number" && Number.isFinite(value) ? value.toLocaleString(lang === "en" ? "en-US" : "ko-KR") : "—";
}

export const countOf = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/** A triage run's summary: a text as it is; an object as its runner and window; else its JSON. */
export function triageSummary(summary: unknown): string {
  if (summary === null || summary === undefined) return "";
  if (typeof summary === "string") return cutText(summary, 160);
  if (typeof summary === "object" && !Array.isArray(summary)) {
    const s = summary as { ran_by?: unknown; window_hours?: unknown };
    const parts = [
      s.ran_by !== undefined && s.ran_by !== null ? String(s.ran_by) : null,
      s.window_hours !== undefined && s.window_hours !== null ? `${String(s.window_hours)}h` : null,
    ].filter((p): p is string => p !== null);
    if (parts.length) return cutText(parts.join(" · "), 160);
  }
  return cutText(JSON.stringify(summary), 160);
}

export type LevelTone = "error" | "warning" | "info";
export function errorLevel(level: string | null | undefined): { text: string; tone: LevelTone } {
  const text = (level || "error").toLowerCase();
  return { text, tone: text === "error" || text === "fatal" ? "error" : text === "warn" || text === "warning" ? "warning" : "info" };
}

/** An integer as it is, else one decimal; "—" when missing. */
export function iceText(ice: number | null): string {
  if (ice === null || !Number.isFinite(ice)) return "—";
  return Number.isInteger(ice) ? String(ice) : ice.toFixed(1);
}

export const isDoneTask = (task: Pick<MarketingTask, "status">): boolean => task.status === "approved" || task.status === "published";

/** Done over total per cluster (a missing one under `unassigned`), biggest first, then by name. */
export function clusterProgress(tasks: readonly MarketingTask[], unassigned: string): { cluster: string; done: number; total: number; percent: number }[] {
  const by = new Map<string, { done: number; total: number }>();
  for (const task of tasks) {
    const name = task.cluster || unassigned;
    const entry = by.get(name) ?? { done: 0, total: 0 };
    entry.total += 1;
    if (isDoneTask(task)) entry.done += 1;
    by.set(name, entry);
  }
  return [...by.entries()]
    .map(([cluster, { done, total }]) => ({ cluster, done, total, percent: Math.round((done / total) * 100) }))
    .sort((a, b) => b.total - a.total || a.cluster.localeCompare(b.cluster));
}

/** Tally of values, in the given order. */
export function tally<K extends string>(keys: readonly K[], values: readonly (string | null)[]): Record<K, number> {
  const out = Object.fromEntries(keys.map((k) => [k, 0])) as Record<K, number>;
  for (const v of values) if (v !== null && (keys as readonly string[]).includes(v)) out[v as K] += 1;
  return out;
}
