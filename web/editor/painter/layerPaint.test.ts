import { describe, expect, it } from "vitest";
import type { Markup } from "../../markups/markup";
import { rectPoints, testMarkup } from "../../markups/testMarkup";
import { onScreen } from "./layerPaint";

const SCREEN = { left: 0, top: 0, width: 400, height: 300 };
const VIEW = { zoom: 2, panX: 0, panY: 0 };
const at = (x: number, y: number) => ({ type: "point" as const, points: [{ x, y }] });

describe("onScreen", () => {
  // Page units at zoom 2: x −75 is 150 screen px left of the screen.
  it.each<[string, Partial<Markup>, boolean]>([
    ["a rectangle on screen", { geometry: { type: "rect", points: rectPoints(10, 10, 20, 20) } }, true],
    ["a rectangle far off screen", { geometry: { type: "rect", points: rectPoints(-400, 10, 20, 20) } }, false],
    ["a markup without points", { geometry: { type: "rect", points: [] } }, false],
    ["a text whose long label runs onto the screen", { type: "text", label: "배관 간섭 확인 필요 배관 간섭", geometry: at(-75, 50) }, true],
    ["a text whose short label ends before the screen", { type: "text", label: "확인", geometry: at(-75, 50) }, false],
    ["a count marker just off the left edge", { type: "measurement", geometry: at(-8, 50) }, true],
    ["a label above a point just below the screen", { type: "text", label: "확인", geometry: at(100, 160) }, true],
    [
      "a callout above the screen whose auto-fitted box grows into it",
      { type: "callout", label: "아주 긴 설명 문장이 상자보다 깁니다", geometry: { type: "polygon", points: [{ x: 10, y: -60 }, { x: 10, y: -50 }, { x: 20, y: -45 }] } },
      true,
    ],
  ])("%s", (_name, fields, shown) => {
    expect(onScreen([testMarkup(fields)], VIEW, SCREEN)).toHaveLength(shown ? 1 : 0);
  });
});
