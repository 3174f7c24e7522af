import { describe, expect, it } from "vitest";
import { DICTIONARIES } from "../../text/dictionary";
import { mapAtMost, mergeTimelines, timelineKind, timelineSubject } from "./timeline-feed";
import type { TimelineEvent } from "./service";

const event = (id: string, at: string, data: Record<string, unknown> = {}): TimelineEvent => ({
  event_id: id, project_id: "p", occurred_at: at, actor_kind: "human", verb: "decision.recorded", evidence_refs: [], data,
});

describe("the cross-project timeline", () => {
  it("never has more calls in flight than allowed, and answers in order", async () => {
    let inFlight = 0;
    let most = 0;
    const answers = await mapAtMost([1, 2, 3, 4, 5, 6, 7, 8, 9], 6, async (n) => {
      most = Math.max(most, ++inFlight);
      await new Promise((resolve) => setTimeout(resolve, 10 - n));
      inFlight--;
      return n * 10;
    });
    expect(most).toBe(6);
    expect(answers).toEqual([10, 20, 30, 40, 50, 60, 70, 80, 90]);
  });

  it("merges newest first, ties by event id descending, and keeps the first eight", () => {
    const a = [event("a", "2026-12-17T03:00:00Z"), event("b", "2026-12-17T01:00:00Z")];
    const b = Array.from({ length: 8 }, (_, i) => event(`c${i}`, "2026-12-17T02:00:00Z"));
    const merged = mergeTimelines([a, b]);
    expect(merged).toHaveLength(8);
    expect(merged.slice(0, 3).map((e) => e.event_id)).toEqual(["a", "c7", "c6"]);
    expect(merged.map((e) => e.event_id)).not.toContain("b");
  });

  it("names the subject by sheet number, title or new state", () => {
    const states = DICTIONARIES.ko.home.memory.states;
    expect(timelineSubject(event("x", "", { sheet_no: "A-101", title: "t" }), states)).toBe("A-101");
    expect(timelineSubject(event("x", "", { sheet_no: "", title: "결정" }), states)).toBe("결정");
    expect(timelineSubject(event("x", "", { to: "needs_review", title: 3 }), states)).toBe("검토 필요");
    expect(timelineSubject(event("x", "", { to: "some_new_state" }), DICTIONARIES.en.home.memory.states)).toBe("");
    expect(timelineSubject(event("x", "", {}), states)).toBe("");
  });

  it("files change, impact and notice events under the change, not under decisions", () => {
    expect(["sheet.version_published", "change.verified", "impact.proposed", "delivery.sent", "decision.recorded", "action.assigned"].map(timelineKind))
      .toEqual(["sheet", "change", "change", "change", "decision", "record"]);
  });
});
