import { describe, expect, it } from "vitest";
import type { Markup } from "../../markups/markup";
import { testMarkup } from "../../markups/testMarkup";
import { applyDelta, diffMarkups } from "./tileWire";

const m = (id: string, label = "") => testMarkup({ id, label });
const [a, b, c] = ["a", "b", "c"].map((id) => m(id)) as [Markup, Markup, Markup];

describe("the markups a tile worker holds", () => {
  // What a worker rebuilds from the delta is the new array itself, object for object; the
  // changed markups are the ones whose tiles repaint, and a new order repaints them all.
  it.each<[string, Markup[], string[] | null]>([
    ["one edited in place", [a, m("b", "edited"), c], ["b", "b"]],
    ["one added in the middle and one at the end", [a, m("x"), b, c, m("y")], ["x", "y"]],
    ["one deleted", [a, c], ["b"]],
    ["an edit, an insert and a delete together", [m("x"), a, m("c", "edited")], ["x", "c", "b", "c"]],
    ["all gone", [], ["a", "b", "c"]],
    ["kept markups reordered", [b, a, c], null],
    ["one markup twice", [a, b, b, c], ["b"]],
  ])("%s", (_name, after, changedIds) => {
    const before = [a, b, c];
    const { changed, delta } = diffMarkups(before, after);
    const rebuilt = applyDelta(before, delta);
    expect(rebuilt).toHaveLength(after.length);
    rebuilt.forEach((x, i) => expect(x).toBe(after[i]));
    expect(changed && changed.map((x) => x.id)).toEqual(changedIds);
  });
});
