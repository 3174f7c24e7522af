import { describe, expect, it } from "vitest";
import { normalizePhotoFocus } from "./photoFocus";

describe("photo focus", () => {
  it.each([
    [{ x: 1.5, y: -0.2, r: 0.9 }, { x: 1, y: 0, r: 0.7 }],
    [{ x: 0.123456, y: 0.5, r: 0.01 }, { x: 0.1235, y: 0.5, r: 0.08 }],
    [{ x: 0.5, y: 0.5 }, null],
    [{ x: Number.NaN, y: 0.5, r: 0.3 }, null],
    [null, null],
  ])("%j becomes %j", (input, expected) => {
    expect(normalizePhotoFocus(input)).toEqual(expected);
  });
});
