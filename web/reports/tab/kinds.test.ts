import { describe, expect, it } from "vitest";
import { KO_DICTIONARY } from "../../text/dictionary";
import { consumeReportIntent, defaultPeriod, defaultPeriodTitle, draftFileName, publishGate, REPORT_INTENT_KEY } from "./kinds";

const l = KO_DICTIONARY.report;

function store(initial: Record<string, string>) {
  const items = new Map(Object.entries(initial));
  return { getItem: (k: string) => items.get(k) ?? null, removeItem: (k: string) => void items.delete(k), items };
}

describe("reports tab rules", () => {
  it.each([
    ["weekly", new Date(2024, 2, 15), "2024-03-09", "2024-03-15", "주간 공사 보고서 (2024-03-09 ~ 2024-03-15)"],
    ["monthly", new Date(2024, 2, 15), "2024-02-01", "2024-02-29", "월간 공사 보고서 (2024-02)"],
    ["monthly", new Date(2025, 0, 3), "2024-12-01", "2024-12-31", "월간 공사 보고서 (2024-12)"],
  ] as const)("a %s report made on %s covers its period", (type, now, start, end, title) => {
    expect(defaultPeriod(type, now)).toEqual({ start, end });
    expect(defaultPeriodTitle(type, start, end, l)).toBe(title);
  });

  it.each([
    ["weekly-report_20240301_20240307.pdf", false, "weekly-report_20240301_20240307[초안].pdf"],
    ["보고서", false, "보고서[초안]"],
    ["a.b.zip", false, "a.b[초안].zip"],
    ["final-report_20240307.pdf", true, "final-report_20240307.pdf"],
  ])("names %s (published %s) %s", (name, published, expected) => expect(draftFileName(name, published)).toBe(expected));

  it("blocks publishing a template report while sections are unconfirmed", () => {
    const filled = [
      { title: "a", kind: "ai", text: "x" },
      { title: "b", kind: "input", text: "" },
      { title: "c", kind: "fixed", text: "" },
    ];
    expect(publishGate({ report_type: "template", data: { filled } }, l)).toBe("확인하지 않은 섹션이 2개 있어 발행할 수 없습니다.");
    expect(publishGate({ report_type: "weekly", data: {} }, l)).toBeNull();
  });

  it("consumes the survey's intent once, only for its own project", () => {
    const s = store({ [REPORT_INTENT_KEY]: JSON.stringify({ projectId: "p1", create: "template" }) });
    expect(consumeReportIntent("p2", s)).toBeNull();
    expect(s.items.has(REPORT_INTENT_KEY)).toBe(true);
    expect(consumeReportIntent("p1", s)).toEqual({ projectId: "p1", create: "template" });
    expect(consumeReportIntent("p1", s)).toBeNull();
    const broken = store({ [REPORT_INTENT_KEY]: "{" });
    expect(consumeReportIntent("p1", broken)).toBeNull();
    expect(broken.items.size).toBe(0);
  });
});
