import { describe, expect, it } from "vitest";
import { formatStorageSize, usagePercent } from "./storage-size";

describe("offline storage sizes", () => {
  it.each([
    [0, "0 B"],
    [-5, "0 B"],
    [Number.NaN, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [5 * 1024 ** 2, "5.0 MB"],
    [3.25 * 1024 ** 3, "3.3 GB"],
    [2 * 1024 ** 5, "2048.0 TB"],
  ])("%s bytes read %s", (bytes, text) => expect(formatStorageSize(bytes)).toBe(text));

  it("fills the bar up to the quota at most and not at all without one", () => {
    expect(usagePercent(50, 200)).toBe(25);
    expect(usagePercent(500, 200)).toBe(100);
    expect(usagePercent(5, 0)).toBeNull();
  });
});
