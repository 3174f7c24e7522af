import { describe, expect, it } from "vitest";
import { hexToRgba, parseCssColor } from "./color";
import { resolveMarkupPaint } from "./paint";
import { COLORED_REVIEW_STATUSES, hasReviewStatus, labelOfReviewStatus } from "./reviewStatus";
import { testMarkup } from "./testMarkup";
import { reviewStatus } from "../text/nested/reviewStatus";

const rgb = (hex: string) => parseCssColor(hex)!;

describe("parseCssColor", () => {
  it.each([
    ["#3b82f6", { r: 59 / 255, g: 130 / 255, b: 246 / 255, a: 1 }],
    ["#3B82F6", { r: 59 / 255, g: 130 / 255, b: 246 / 255, a: 1 }],
    ["rgb(255, 0, 0)", { r: 1, g: 0, b: 0, a: 1 }],
    ["RGBA( 0 ,255,0, 0.5 )", { r: 0, g: 1, b: 0, a: 0.5 }],
    ["rgba(0,0,255,2)", { r: 0, g: 0, b: 1, a: 1 }],
    ["rgb(300,0,0)", { r: 1, g: 0, b: 0, a: 1 }],
  ])("reads %s", (text, expected) => {
    const c = parseCssColor(text)!;
    expect(c.r).toBeCloseTo(expected.r);
    expect(c.g).toBeCloseTo(expected.g);
    expect(c.b).toBeCloseTo(expected.b);
    expect(c.a).toBeCloseTo(expected.a);
  });

  it.each(["#fff", "red", "", "rgb(1.5,0,0)", "#3b82f6ff", "hsl(0,0%,0%)"])("refuses %j", (text) => {
    expect(parseCssColor(text)).toBeNull();
  });

  it("writes hex as rgba without spaces", () => {
    expect(hexToRgba("#3B82F6", 0.1)).toBe("rgba(59,130,246,0.1)");
  });
});

describe("review statuses", () => {
  it("keep their fixed order and labels", () => {
    expect(COLORED_REVIEW_STATUSES).toEqual(["inReview", "approved", "rejected", "completed", "cancelled", "reviseNeeded"]);
    const names = (lang: "ko" | "en") => COLORED_REVIEW_STATUSES.map((s) => labelOfReviewStatus(s, reviewStatus[lang]));
    expect(names("ko")).toEqual(["검토중", "승인", "반려", "완료", "취소", "수정필요"]);
    expect(names("en")).toEqual(["In review", "Approved", "Rejected", "Completed", "Cancelled", "Revision needed"]);
    expect(labelOfReviewStatus(undefined, reviewStatus.en)).toBe("—");
    expect(hasReviewStatus("none")).toBe(false);
    expect(hasReviewStatus(undefined)).toBe(false);
    expect(hasReviewStatus("approved")).toBe(true);
  });
});

describe("resolveMarkupPaint", () => {
  const symbol = { kind: "ks-symbol", svgBody: "<line x1='0' y1='0' x2='100' y2='100'/>" };
  const collab = { kind: "collab", authorColor: "#22C55E" };

  it.each([
    {
      name: "review colour wins over collaborator, AI and style",
      markup: testMarkup({ reviewStatus: "rejected", source: "ai", status: "accepted", payload: collab, style: { strokeColor: "#000000" } }),
      stroke: "#e5484d",
      fill: ["#e5484d", 0.12] as const,
    },
    {
      name: "collaborator colour wins over accepted AI",
      markup: testMarkup({ source: "ai", status: "accepted", payload: collab }),
      stroke: "#22C55E",
      fill: ["#22C55E", 0.1] as const,
    },
    {
      name: "accepted AI colours win over the style",
      markup: testMarkup({ source: "ai", status: "accepted", style: { strokeColor: "#000000" } }),
      stroke: "#8B5CF6",
      fill: ["#8B5CF6", 0.08] as const,
    },
    { name: "pending AI uses the defaults", markup: testMarkup({ source: "ai", status: "pending" }), stroke: "#3B82F6", fill: ["#3B82F6", 0.1] as const },
    { name: "style colours", markup: testMarkup({ style: { strokeColor: "#ff0000", fillColor: "rgba(0,0,255,0.4)" } }), stroke: "#ff0000", fill: ["#0000ff", 0.4] as const },
    { name: "approved symbol has no fill", markup: testMarkup({ reviewStatus: "approved", payload: symbol }), stroke: "#0e9f6e", fill: null },
    { name: "plain symbol has no fill", markup: testMarkup({ payload: symbol }), stroke: "#3B82F6", fill: null },
    { name: "unreadable fill becomes none", markup: testMarkup({ style: { fillColor: "blue" } }), stroke: "#3B82F6", fill: null },
  ])("$name", ({ markup, stroke, fill }) => {
    const paint = resolveMarkupPaint(markup);
    expect(paint.stroke).toEqual(rgb(stroke));
    if (fill === null) expect(paint.fill).toBeNull();
    else expect(paint.fill).toEqual({ ...rgb(fill[0]), a: fill[1] });
  });

  it("falls back to the default blue for an unreadable stroke", () => {
    expect(resolveMarkupPaint(testMarkup({ style: { strokeColor: "nonsense" } })).stroke).toEqual({ r: 0.23, g: 0.51, b: 0.96, a: 1 });
  });

  it("uses stroke width 1 for symbols and 1.5 otherwise unless the style says", () => {
    expect(resolveMarkupPaint(testMarkup({ payload: symbol })).strokeWidth).toBe(1);
    expect(resolveMarkupPaint(testMarkup()).strokeWidth).toBe(1.5);
    expect(resolveMarkupPaint(testMarkup({ style: { strokeWidth: 4 } })).strokeWidth).toBe(4);
  });

  it("applies fillOpacity only to style colours, and opacity to both", () => {
    const style = { fillOpacity: 0.5, opacity: 0.5, fillColor: "rgba(59,130,246,0.1)" };
    const own = resolveMarkupPaint(testMarkup({ style }));
    expect(own.fill!.a).toBeCloseTo(0.25);
    expect(own.stroke.a).toBeCloseTo(0.5);
    const reviewed = resolveMarkupPaint(testMarkup({ style, reviewStatus: "rejected" }));
    expect(reviewed.fill!.a).toBeCloseTo(0.12 * 0.5);
    expect(resolveMarkupPaint(testMarkup({ style: { fillOpacity: 7, opacity: -1 } })).fill!.a).toBe(0);
  });
});
