import { describe, expect, it } from "vitest";
import { aiBarPlace } from "./aiBarPlace";

describe("the AI bars' place", () => {
  it.each([
    // region, window, tablet, place
    [1280, 1280, false, "canvas"], // desktop: the centred 560 px bar ends 24 px before the side column
    [1200, 1440, false, "side"], // a desktop region narrowed below 1,232 px
    [1232, 1440, false, "canvas"],
    [1024, 1024, true, "side"], // tablet: a 520 px bar would reach under the side panel
    [1192, 1192, true, "canvas"],
    [560, 560, false, "canvas"], // no side panel at this width: the bars always float
    [561, 561, true, "side"],
  ] as const)("a %i px region in a %i px window (tablet %s) puts them in the %s place", (region, window, tablet, place) => {
    expect(aiBarPlace(region, window, tablet)).toBe(place);
  });
});
