import { describe, expect, it } from "vitest";
import type { Markup } from "../../markups/markup";
import { testMarkup } from "../../markups/testMarkup";
import { applyDelta, diffMarkups } from "./tileWire";

const m = (id: string, label = "") => testMarkup({ id, label });
const [a, b, c, d] = ["a", "b", "c", "d"].map((id) => m(id));

describe("the markups a tile worker holds", () => {
  // What a worker rebuilds from the delta is the new array itself, and the changed markups
  // are the ones whose tiles repaint.
  it.each<[string, Markup[], string[]]>([
    ["one edited in place", [a!, m("b", "edited"), c!], ["b", "b"]],
    ["one added in the middle and one at the end", [a!, m("x"), b!, c!, m("y")], ["x", "y"]],
    ["one deleted", [a!, c!], ["b"]],
    ["an edit, an insert and a delete together", [m("x"), a!, m("c", "edited")], ["x", "c", "c", "b"]],
    ["all gone", [], ["a", "b", "c"]],
  ])("%s", (_name, after, changedIds) => {
    const before = [a!, b!, c!];
    const diff = diffMarkups(before, after)!;
    expect(applyDelta(before, diff.delta)).toEqual(after);
    expect(diff.changed.map((x) => x.id)).toEqual(changedIds);
  });

  it.each<[string, Markup[], Markup[]]>([
    ["kept markups reordered", [a!, b!, c!], [b!, a!, c!]],
    ["ids repeated", [a!, a!, d!], [a!, d!]],
  ])("needs a whole snapshot when %s", (_name, before, after) => {
    expect(diffMarkups(before, after)).toBeNull();
  });
});
