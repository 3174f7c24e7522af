import { describe, expect, it } from "vitest";
import { REVIEW_STATUS_STYLES } from "../../markups/reviewStatus";
import { rectPoints, testMarkup } from "../../markups/testMarkup";
import { colorWithAlpha, markupScreenPaint } from "./colors";
import { cssFamilyOf } from "./fonts";
import { paintMarkups, paintSelection } from "./markups";
import { recordingContext } from "./recordingContext";
import { createSymbolImageCache } from "./symbols";
import { wrapCalloutText } from "./text";
import { DEFAULT_THEME } from "./theme";

const paint = (ctx: CanvasRenderingContext2D, markups: Parameters<typeof paintMarkups>[1]["markups"], zoom = 1) =>
  paintMarkups(ctx, { markups, zoom, pan: { x: 0, y: 0 }, symbols: createSymbolImageCache(), repaint: () => {}, theme: DEFAULT_THEME });

describe("markup colours", () => {
  it("takes the layer colour when the markup has no stroke colour", () => {
    const markup = testMarkup({ geometry: { type: "rect", points: rectPoints(0, 0, 10, 10) } });
    expect(markupScreenPaint(markup, "#475569")).toMatchObject({ stroke: "rgba(71,85,105,1)", fill: "rgba(71,85,105,0.1)" });
    const own = testMarkup({ style: { strokeColor: "#ff0000" } });
    expect(markupScreenPaint(own, "#475569").stroke).toBe("rgba(255,0,0,1)");
  });

  it("paints an approved accepted-AI markup in the approval colour", () => {
    const approved = REVIEW_STATUS_STYLES.approved.color!;
    const markup = testMarkup({ source: "ai", status: "accepted", reviewStatus: "approved" });
    const hex = approved.replace("#", "");
    const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
    expect(markupScreenPaint(markup).stroke).toBe(`rgba(${r},${g},${b},1)`);
    expect(markupScreenPaint(testMarkup({ source: "ai", status: "accepted" })).stroke).toBe("rgba(139,92,246,1)");
  });

  it("sets the fill alpha from fillOpacity, as the PDF does", () => {
    const highlight = testMarkup({ type: "highlight", style: { fillColor: "rgba(245,158,11,0.30)", fillOpacity: 0.3 } });
    expect(markupScreenPaint(highlight).fill).toBe("rgba(245,158,11,0.3)");
  });

  it.each([
    ["#abc", 0.5, "rgba(170,187,204,0.5)"],
    ["#475569", 0.1, "rgba(71,85,105,0.1)"],
    ["oklch(0.7 0.1 200)", 0.25, "color-mix(in oklab, oklch(0.7 0.1 200) 25%, transparent)"],
  ])("colour %s at alpha %s", (color, alpha, expected) => {
    expect(colorWithAlpha(color, alpha)).toBe(expected);
  });

  it("falls back to the first font for unknown ids", () => {
    expect(cssFamilyOf("nope")).toBe(cssFamilyOf(""));
    expect(cssFamilyOf("nanum")).toContain('"NanumGothic"');
  });
});

describe("paintMarkups", () => {
  const callout = (autoFit: boolean) =>
    testMarkup({
      type: "callout",
      label: "아주 긴 설명 문장이 상자보다 깁니다 정말로 길어요",
      style: { autoFit, fontSize: 10 },
      geometry: { type: "polygon", points: [{ x: 0, y: 0 }, { x: 50, y: 10 }, { x: 110, y: 30 }] },
    });

  it("clips a fixed callout to its box and grows an auto-fitted one downwards", () => {
    const fixed = recordingContext();
    paint(fixed.ctx, [callout(false)]);
    expect(fixed.named("strokeRect")[0]!.args).toEqual([50, 10, 60, 20]);
    expect(fixed.named("rect")[0]!.args).toEqual([50, 10, 60, 20]);
    const grown = recordingContext();
    paint(grown.ctx, [callout(true)]);
    const [, , , height] = grown.named("strokeRect")[0]!.args as number[];
    expect(height).toBeGreaterThan(20);
    expect(grown.named("fillText").length).toBeGreaterThan(1);
  });

  it("shows a count marker's number only when it has one, and a pin's name only above zoom 0.4", () => {
    const marker = (countOrdinal?: number) =>
      testMarkup({ type: "measurement", geometry: { type: "point", points: [{ x: 5, y: 5 }] }, payload: countOrdinal ? { countOrdinal } : {} });
    const counted = recordingContext();
    paint(counted.ctx, [marker(3), marker()]);
    expect(counted.named("fillText").map((c) => c.args[0])).toEqual(["3"]);
    const pin = testMarkup({ type: "material-pin", geometry: { type: "point", points: [{ x: 5, y: 5 }] }, payload: { kind: "material", materialName: "철근" } });
    const near = recordingContext();
    paint(near.ctx, [pin], 0.41);
    expect(near.named("fillText").map((c) => c.args[0])).toEqual(["M", "철근"]);
    const far = recordingContext();
    paint(far.ctx, [pin], 0.4);
    expect(far.named("fillText").map((c) => c.args[0])).toEqual(["M"]);
  });

  it("skips rejected markups and markups without points", () => {
    const rec = recordingContext();
    paint(rec.ctx, [testMarkup({ status: "rejected", geometry: { type: "rect", points: rectPoints(0, 0, 5, 5) } }), testMarkup()]);
    expect(rec.calls.filter((c) => c.name === "stroke" || c.name === "fill")).toEqual([]);
  });
});

describe("paintSelection", () => {
  it("frames a point markup in a 24 × 24 box", () => {
    const rec = recordingContext();
    const point = testMarkup({ id: "p", type: "text", geometry: { type: "point", points: [{ x: 100, y: 50 }] } });
    paintSelection(rec.ctx, [point], new Set(["p"]), 2, { x: 10, y: 0 }, DEFAULT_THEME);
    expect(rec.named("strokeRect")[0]!.args).toEqual([210 - 12, 100 - 12, 24, 24]);
    expect(rec.named("fillRect")).toHaveLength(8);
  });
});

describe("wrapCalloutText", () => {
  const measurer = { font: "", measureText: (text: string) => ({ width: [...text].length * 10 }) };

  it.each([
    ["words fill lines greedily", "가나 다라 마바사", 50, ["가나 다라", "마바사"]],
    ["a long Korean word breaks between characters", "가나다라마바사아", 30, ["가나다", "라마바", "사아"]],
    ["line breaks and empty lines stay", "가\n\n나", 100, ["가", "", "나"]],
  ])("%s", (_name, text, width, lines) => {
    expect(wrapCalloutText(measurer, text, width)).toEqual(lines);
  });
});
