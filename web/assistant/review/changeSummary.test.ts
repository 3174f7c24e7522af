import { describe, expect, it } from "vitest";
import { EN_DICTIONARY, KO_DICTIONARY } from "../../text";
import type { Finding } from "../types";
import { buildChangeSummary, renderChangeSummaryMarkdown, summaryLabels } from "./changeSummary";
import { countFindings } from "./visibleFindings";

const finding = (id: string, patch: Partial<Finding>): Finding => ({
  id,
  status: "pending",
  category: "mismatch",
  severity: "info",
  description: "",
  confidence: 0.5,
  region: [],
  requiresEngineerReview: false,
  createdAt: new Date(0),
  ...patch,
});

const missingSlab = finding("f1", {
  outputType: "누락",
  severity: "warning",
  description: "  슬래브 두께 표기 없음 ",
  confidence: 0.7,
  requiresEngineerReview: "unknown",
});
const titleOff = finding("f2", { outputType: "모순", severity: "info", description: "도면 번호가 표제란과 다름", confidence: 0.555 });
const chain = finding("f3", {
  outputType: "모순",
  severity: "error",
  description: "치수 합계 불일치",
  confidence: 0.91,
  evidence: { summary: "부분 치수 합 ≠ 전체 치수", sources: [{ label: "부분 합", value: "11,900" }, { label: "전체", value: "12,000" }], comparison: "11,900 ≠ 12,000" },
  ruleId: "dim-chain-total",
  kdsRef: { clause: "KDS 14 20 50 4.3", version: "2022" },
  requiresEngineerReview: true,
});

const ko = summaryLabels(KO_DICTIONARY.axReview, "2026-12-18");

describe("the change summary", () => {
  it("writes the three findings' Markdown byte for byte", () => {
    const summary = buildChangeSummary([missingSlab, titleOff, chain]);
    expect(summary.sections.map((s) => [s.outputType, s.lines.map((l) => l.severity)])).toEqual([
      ["모순", ["error", "info"]],
      ["누락", ["warning"]],
    ]);
    expect(renderChangeSummaryMarkdown(summary, ko)).toBe(
      [
        "# AI 검토 변경요약서",
        "",
        "생성: 2026-12-18",
        "",
        "총 3건 (오류 1 · 주의 1 · 정보 1)",
        "",
        "⚠ 구조기술사 검토 필요: 1",
        "",
        "? 구조기술사 검토 미확인: 1",
        "",
        "## 모순 (2)",
        "",
        "1. [모순] 치수 합계 불일치",
        "   - 근거: 부분 치수 합 ≠ 전체 치수",
        "     · 부분 합: 11,900",
        "     · 전체: 12,000",
        "   - 비교: 11,900 ≠ 12,000",
        "   - 기준: KDS 14 20 50 4.3 (2022)",
        "   - 규칙: dim-chain-total",
        "   - 신뢰도: 91%",
        "   - ⚠ 구조기술사 검토 필요",
        "",
        "2. [모순] 도면 번호가 표제란과 다름",
        "   - 신뢰도: 56%",
        "",
        "## 누락 (1)",
        "",
        "1. [누락] 슬래브 두께 표기 없음",
        "   - 신뢰도: 70%",
        "   - ? 구조기술사 검토 미확인",
      ].join("\n"),
    );
  });

  it("is the title and the empty text alone with no findings, in either language", () => {
    expect(renderChangeSummaryMarkdown(buildChangeSummary([]), ko)).toBe("# AI 검토 변경요약서\n\n요약할 검토 결과가 없습니다.");
    const en = summaryLabels(EN_DICTIONARY.axReview, "2026-12-18");
    expect(renderChangeSummaryMarkdown(buildChangeSummary([]), en)).toBe("# AI review change summary\n\nThere are no review results to summarise.");
  });

  it("counts the engineer notes apart, puts unknown output types last and cuts long titles by characters", () => {
    const long = "가".repeat(79) + "😀나";
    const summary = buildChangeSummary([
      finding("a", { outputType: "기타", description: long, confidence: Number.NaN }),
      finding("b", { category: "missing", requiresEngineerReview: "unknown", confidence: 1.7 }),
    ]);
    expect(summary.sections.map((s) => s.outputType)).toEqual(["누락", "기타"]);
    expect(summary).toMatchObject({ engineerReviewCount: 0, engineerReviewUnknownCount: 1, countsByType: { 기타: 1, 누락: 1 } });
    const [line] = summary.sections[1]!.lines;
    expect(line!.title).toBe(`[기타] ${"가".repeat(79)}…`);
    expect([line!.confidencePct, summary.sections[0]!.lines[0]!.confidencePct]).toEqual([0, 100]);
    expect(buildChangeSummary([finding("c", { description: "가".repeat(80) })]).sections[0]!.lines[0]!.title).toBe(`[모순] ${"가".repeat(80)}`);
  });
});

describe("the panel's counts", () => {
  it("leaves rejected findings out of the list, the pending count and the type counts", () => {
    const counts = countFindings([chain, { ...titleOff, status: "rejected" }, { ...missingSlab, status: "accepted" }]);
    expect(counts.visible.map((f) => f.id)).toEqual(["f3", "f1"]);
    expect(counts.pending).toBe(1);
    expect(counts.byType).toEqual({ 모순: 1, 누락: 1 });
  });
});
