import { describe, expect, it } from "vitest";
import { testMarkup } from "../../markups/testMarkup";
import { clampFontSize, stylePanelState } from "./stylePanel";

describe("style panel state", () => {
  it.each([
    ["defaults", [testMarkup({ type: "rect" })], { strokeColor: "#2563eb", strokeWidth: 1.5, opacity: 1, fill: { color: "#2563eb", opacity: 0.2 }, text: null }],
    [
      "a highlighter's width of 0 stays and its fill alpha comes from the colour",
      [testMarkup({ type: "highlight", style: { strokeColor: "rgb(255, 0, 0)", strokeWidth: 0, fillColor: "rgba(0,128,0,0.4)" } })],
      { strokeColor: "#ff0000", strokeWidth: 0, fill: { color: "#008000", opacity: 0.4 } },
    ],
    ["a stored fill opacity wins over the colour's alpha", [testMarkup({ type: "oval", style: { fillColor: "rgba(0,0,0,0.4)", fillOpacity: 0.7 } })], { fill: { color: "#000000", opacity: 0.7 } }],
    ["fill only when every markup can be filled", [testMarkup({ type: "rect" }), testMarkup({ type: "arrow" })], { fill: null, text: null }],
    ["text controls for texts and callouts", [testMarkup({ type: "text", style: { fontSize: 20, fontFamily: "mono" } }), testMarkup({ type: "callout" })], { fill: null, text: { fontFamily: "mono", fontSize: 20 } }],
  ])("%s", (_what, selected, expected) => {
    expect(stylePanelState(selected)).toMatchObject(expected);
  });

  it("has nothing for an empty selection and clamps font sizes to whole numbers from 8 to 72", () => {
    expect(stylePanelState([])).toBeNull();
    expect([clampFontSize(3), clampFontSize(12.6), clampFontSize(99)]).toEqual([8, 13, 72]);
  });
});
