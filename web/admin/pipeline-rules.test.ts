import { describe, expect, it } from "vitest";
import { safeHttpUrl } from "../core/links";
import { agentFeeds, humanAttention, inferAgentRole } from "./agents-rules";
import { blogPreviewUrl } from "./AdminBlogTab";
import { clusterProgress, cutText, formatDuration, openDecisionsByItem, sortAutodev, sortWork, triageSummary } from "./pipeline-rules";
import type { DevDecision, DevQueueItem, MarketingTask } from "./pipeline-service";
import { changePercent, changeText, chartBars, readTrafficReport } from "./traffic";

const item = (over: Partial<DevQueueItem> = {}): DevQueueItem => ({
  id: "i", seq: 1, source: "voc", ref: "r", title: "t", rationale: null, priority: null, cluster_count: null, status: "queued",
  ai_verdict: null, metadata: {}, created_at: "2026-12-01T00:00:00Z", updated_at: "2026-12-01T00:00:00Z", needs_approval: false,
  approved_at: null, review_verdict: null, run_metrics: null, spec: null, branch: null, pr_url: null, ...over,
});
const decision = (over: Partial<DevDecision>): DevDecision => ({
  id: "d", dev_queue_id: null, kind: "approve_ship", title: "", summary: null, options: [], risk_class: null, artifact: null,
  status: "pending", chosen_option: null, created_at: "2026-12-01T00:00:00Z", ...over,
});

describe("work order", () => {
  it("puts an item with an open decision before a more urgent one in progress, then by stage, priority and update", () => {
    const items = [
      item({ id: "dev", priority: 1, status: "in_progress" }),
      item({ id: "shipped", priority: 0, status: "shipped" }),
      item({ id: "review", priority: 9, status: "queued" }),
      item({ id: "todo-old", ai_verdict: "real", updated_at: "2026-11-01T00:00:00Z" }),
      item({ id: "todo-new", ai_verdict: "real", updated_at: "2026-12-02T00:00:00Z" }),
      item({ id: "todo-p4", ai_verdict: "real", priority: 4 }),
      item({ id: "parked", ai_verdict: "deferred" }),
      item({ id: "closed-decision", status: "dismissed" }),
    ];
    const open = openDecisionsByItem([
      decision({ id: "a", dev_queue_id: "review", status: "needs_changes" }),
      decision({ id: "b", dev_queue_id: "closed-decision", status: "approved" }),
    ]);
    const sorted = sortWork(items, open);
    expect(sorted.map((w) => `${w.stage}:${w.item.id}`)).toEqual([
      "review:review", "developing:dev", "todo:todo-p4", "todo:todo-new", "todo:todo-old", "parked:parked", "shipped:shipped", "dismissed:closed-decision",
    ]);
  });

  it("lists autodev items needing approval first, a missing priority counting as 5", () => {
    const sorted = sortAutodev([item({ id: "p6", priority: 6 }), item({ id: "none" }), item({ id: "p4", priority: 4 }), item({ id: "ask", priority: 9, needs_approval: true })]);
    expect(sorted.map((i) => i.id)).toEqual(["ask", "p4", "none", "p6"]);
  });
});

describe("inferAgentRole", () => {
  const failed = { outcome: "failed" };
  it.each<[string, Partial<DevQueueItem>, string]>([
    ["shipped, whatever else", { status: "shipped", needs_approval: true, metadata: { hold: "human_review" } }, "autodev"],
    ["queued, verdict real, nothing pending", { ai_verdict: "real" }, "autodev"],
    ["failed run with 2 heal attempts", { ai_verdict: "real", run_metrics: failed, metadata: { heal_attempts: 2 } }, "heal"],
    ["failed run with 3 heal attempts", { ai_verdict: "real", run_metrics: failed, metadata: { heal_attempts: 3 } }, "autodev"],
    ["failed run, attempts missing", { run_metrics: failed }, "heal"],
    ["approval with a PR and hold human_approval", { needs_approval: true, pr_url: "https://x/pr/1", metadata: { hold: "human_approval" } }, "human"],
    ["approval with a PR", { needs_approval: true, pr_url: "https://x/pr/1" }, "resolve"],
    ["approval with a PR, resolver blocked as text", { needs_approval: true, pr_url: "https://x/pr/1", metadata: { resolver_blocked: "true" } }, "human"],
    ["approval with an open escalation", { needs_approval: true, metadata: { escalation: { status: "open" } } }, "human"],
    ["a conflict seen", { status: "in_progress", metadata: { conflict_seen_at: "2026-12-01" } }, "resolve"],
    ["requeued by the director", { ai_verdict: "odd", metadata: { requeued_by: "director" } }, "director"],
    ["director requeues counted", { ai_verdict: "odd", metadata: { director_requeues: 1 } }, "director"],
    ["in progress", { status: "in_progress" }, "autodev"],
    ["queued with an unknown verdict", { ai_verdict: "odd" }, "autodev"],
    ["needing approval, nothing else", { needs_approval: true }, "human"],
  ])("%s → %s", (_, over, role) => expect(inferAgentRole(item(over))).toBe(role));

  it("names what needs a person, first match, nothing for closed items", () => {
    expect(humanAttention(item({ needs_approval: true, metadata: { hold: "build-fails-decompose" } }))).toBe("decompose");
    expect(humanAttention(item({ metadata: { hold: "founder_serviceKey_pending" } }))).toBe("founder");
    expect(humanAttention(item({ needs_approval: true }))).toBe("approval");
    expect(humanAttention(item({ status: "dismissed", needs_approval: true }))).toBeNull();
    expect(humanAttention(item())).toBeNull();
  });

  it("feeds each agent's actions newest first, a resolver conflict at the escalation's time or the update's", () => {
    const feeds = agentFeeds([
      item({ id: "a", run_metrics: { outcome: "pr", at: "2026-12-03T00:00:00Z" }, metadata: { auto_merged_at: "2026-12-04T00:00:00Z" } }),
      item({ id: "b", run_metrics: { outcome: "failed", at: "2026-12-05T00:00:00Z" }, metadata: { heal_at: "2026-12-06T00:00:00Z", resolver_blocked: true } }),
      item({ id: "c", updated_at: "2026-12-07T00:00:00Z", metadata: { escalation: { from: "resolver", at: "2026-12-02T00:00:00Z" }, stuck_recovered_by: "director", requeued_by: "director" } }),
    ]);
    expect(feeds.autodev.map((r) => `${r.item.id}:${r.action}`)).toEqual(["b:failed", "a:pr"]);
    expect(feeds.resolve.map((r) => `${r.item.id}:${r.action}@${r.at.slice(5, 10)}`)).toEqual(["a:merged@12-04", "c:conflict@12-02", "b:conflict@12-01"]);
    expect(feeds.heal.map((r) => r.item.id)).toEqual(["b"]);
    expect(feeds.director.map((r) => r.action)).toEqual(["director_requeue", "director_stuck"]);
  });
});

describe("display rules", () => {
  it.each<[unknown, string]>([
    [undefined, "—"], [-1, "—"], [0, "0s"], [59.4, "59s"], [59.6, "1m"], [60, "1m"], [125, "2m 5s"], [3600, "60m"],
  ])("formatDuration(%j) is %s", (seconds, text) => expect(formatDuration(seconds)).toBe(text));

  it("cuts texts to n characters with the ellipsis counted, whole characters kept", () => {
    expect(cutText("abcdef", 4)).toBe("abc…");
    expect(cutText("abcd", 4)).toBe("abcd");
    expect(cutText("가나다라마", 3)).toBe("가나…");
    expect(cutText(null, 3)).toBe("");
  });

  it.each<[unknown, string]>([
    ["manual run", "manual run"],
    [{ ran_by: "server", window_hours: 24 }, "server · 24h"],
    [{ window_hours: 24 }, "24h"],
    [{ other: 1 }, '{"other":1}'],
    [null, ""],
  ])("triageSummary(%j) is %j", (summary, text) => expect(triageSummary(summary)).toBe(text));

  it("counts clusters done over total, a missing cluster unassigned, biggest first then by name", () => {
    const task = (cluster: string | null, status: MarketingTask["status"]): MarketingTask =>
      ({ id: Math.random().toString(), type: null, cluster, title: "", intent: null, role: null, brief: null, ice: null, status, updated_at: "" });
    expect(clusterProgress([task("b", "published"), task("b", "queued"), task(null, "approved"), task("a", "review")], "(미지정)")).toEqual([
      { cluster: "b", done: 1, total: 2, percent: 50 },
      { cluster: "(미지정)", done: 1, total: 1, percent: 100 },
      { cluster: "a", done: 0, total: 1, percent: 0 },
    ]);
  });

  it("links only http(s) addresses and previews blog slugs encoded on the right origin", () => {
    expect(["https://g.it/pr/1", "http://x.kr", "javascript:alert(1)", "data:text/html,x", "ftp://x", "pr 12", ""].map(safeHttpUrl)).toEqual([
      "https://g.it/pr/1", "http://x.kr/", null, null, null, null, null,
    ]);
    const origins = { preview: "https://preview.kr", homepage: "https://home.kr" };
    expect(blogPreviewUrl({ slug: "a/b c", status: "review" }, origins)).toBe("https://preview.kr/blog/a%2Fb%20c");
    expect(blogPreviewUrl({ slug: "x", status: "approved" }, origins)).toBe("https://preview.kr/blog/x");
    expect(blogPreviewUrl({ slug: "x", status: "published" }, origins)).toBe("https://home.kr/blog/x");
    expect(blogPreviewUrl({ slug: null, status: "review" }, origins)).toBeNull();
  });
});

describe("traffic", () => {
  it.each<[number, number | null | undefined, string | null]>([
    [5, 0, null], [5, undefined, null], [150, 100, "+50%"], [100, 100, "+0%"], [50, 100, "-50%"], [1, 3, "-67%"],
  ])("change of %d against %j is %j", (current, previous, text) => {
    const percent = changePercent(current, previous);
    expect(percent === null ? null : changeText(percent)).toBe(text);
  });

  it("reads a reply defensively: numbers finite or 0, texts or empty, known ranges only", () => {
    const report = readTrafficReport(
      { configured: "true", range: "365d", summary: { sessions: "12", activeUsers: Infinity }, trend: [{ date: 5, sessions: "x" }], topPages: "no" },
      "7d",
    );
    expect(report.configured).toBe(false);
    expect(report.range).toBe("7d");
    expect(report.summary).toMatchObject({ sessions: 12, activeUsers: 0, bounceRate: 0 });
    expect(report.prevSummary.sessions).toBe(0);
    expect(report.trend).toEqual([{ date: "", activeUsers: 0, sessions: 0, views: 0 }]);
    expect(report.topPages).toEqual([]);
    expect(readTrafficReport({ configured: true, range: "90d", error: "down" }, "7d")).toMatchObject({ configured: true, range: "90d", error: "down" });
  });

  it("draws one bar per day in the 720 × 160 drawing, heights against the largest day", () => {
    const bars = chartBars([{ sessions: 10 }, { sessions: 5 }, { sessions: 0 }]);
    const width = (704 - 2 * 2) / 3;
    expect(bars.map((b) => [b.x, b.width, b.height, b.y + b.height])).toEqual([
      [8, width, 134, 142], [8 + width + 2, width, 67, 142], [8 + 2 * (width + 2), width, 0, 142],
    ]);
    expect(chartBars([{ sessions: 0 }])[0]).toMatchObject({ x: 8, width: 704, height: 0 });
    expect(chartBars(Array.from({ length: 1000 }, () => ({ sessions: 1 })))[0]!.width).toBe(1);
  });
});
