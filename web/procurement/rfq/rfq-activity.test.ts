import { describe, expect, it } from "vitest";
import { dictionaryFor } from "../../text/dictionary";
import { activityLine } from "./rfq-activity";
import type { RfqActivity } from "./types";

const row = (kind: string, from_val: string | null, to_val: string | null): RfqActivity => ({ id: "a", rfq_id: "r", kind, from_val, to_val, created_at: "2026-03-02T01:00:00Z" });

describe("RFQ activity lines", () => {
  it.each([
    ["ko", row("created", null, "draft"), "견적요청 작성", ""],
    ["ko", row("status", "draft", "sent"), "상태 변경", "작성중 → 발송"],
    ["ko", row("awarded", "sent", "awarded"), "낙찰 처리", "발송 → 낙찰"],
    ["ko", row("external", null, "한빛자재"), "외부 견적 회신", "한빛자재"],
    ["en", row("status", "draft", "sent"), "Status changed", "Draft → Sent"],
    ["en", row("award", null, "Hanbit"), "Awarded supplier", "Hanbit"],
    ["en", row("renamed", null, "x"), "Event", "x"],
  ] as const)("%s: %j reads as what happened and its detail", (lang, activity, what, detail) => {
    const text = dictionaryFor(lang).rfq;
    expect(activityLine(activity, text.detail, text.status)).toEqual({ what, detail });
  });
});
