// The cross-project timeline: every project's latest events, fetched a few projects at a
// time, merged newest first.
import type { TimelineEvent } from "./service";

export const TIMELINE_EVENTS = 8;
export const TIMELINE_CALLS_AT_ONCE = 6;

/** Runs `work` over the items with at most `limit` calls in flight; answers in item order. */
export async function mapAtMost<T, R>(items: readonly T[], limit: number, work: (item: T) => Promise<R>): Promise<R[]> {
  const results: R[] = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await work(items[index]!);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
  return results;
}

export function mergeTimelines(lists: readonly (readonly TimelineEvent[])[], count = TIMELINE_EVENTS): TimelineEvent[] {
  return lists
    .flat()
    .sort((a, b) => Date.parse(b.occurred_at) - Date.parse(a.occurred_at) || (a.event_id < b.event_id ? 1 : a.event_id > b.event_id ? -1 : 0))
    .slice(0, count);
}

export type TimelineKind = "sheet" | "change" | "decision" | "record";

/** What an event is about, by its verb's first part: a drawing, a change with its impacts and notices, a decision. */
export function timelineKind(verb: string): TimelineKind {
  const area = verb.split(".")[0];
  if (area === "sheet") return "sheet";
  if (area === "change" || area === "impact" || area === "notification" || area === "delivery" || area === "acknowledgement") return "change";
  if (area === "decision") return "decision";
  return "record";
}

/** The event's subject line: its sheet number, title or new state (as its label), the first there is. */
export function timelineSubject(event: TimelineEvent, states: Readonly<Record<string, string>>): string {
  for (const field of ["sheet_no", "title"]) {
    const value = event.data[field];
    if (typeof value === "string" && value !== "") return value;
  }
  const to = event.data.to;
  return (typeof to === "string" && states[to]) || "";
}
