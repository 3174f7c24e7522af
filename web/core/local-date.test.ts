// Stored UTC times shown in the user's zone: before 09:00 in Seoul the UTC date is yesterday.
import { afterAll, expect, it } from "vitest";

const originalTz = process.env.TZ;
process.env.TZ = "Asia/Seoul";
afterAll(() => {
  process.env.TZ = originalTz;
});

it("shows a UTC time as the Seoul date and time in each language's own form", async () => {
  const { formatLocalTime } = await import("./local-date");
  const lateUtc = "2026-03-01T20:30:00Z"; // 05:30 on 2 March in Seoul
  expect(formatLocalTime(lateUtc, "ko")).toBe("2026. 3. 2.");
  expect(formatLocalTime(lateUtc, "en")).toBe("Mar 2, 2026");
  expect(formatLocalTime(lateUtc, "ko", true)).toMatch(/^2026\. 3\. 2\. \S+ 5:30$/);
  expect(formatLocalTime(lateUtc, "en", true)).toMatch(/^Mar 2, 2026, 5:30\sAM$/);
  expect(formatLocalTime("not a time", "ko")).toBe("not a time");
});
