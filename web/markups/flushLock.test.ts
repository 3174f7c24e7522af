import { describe, expect, it } from "vitest";
import { flushLock, pendingFallbackLocks, type LockManagerLike } from "./flushLock";

const later = () => new Promise<void>((done) => setTimeout(done, 5));

describe("flushLock", () => {
  it("runs tasks of one sheet one after another without Web Locks, even after a failure", async () => {
    const order: string[] = [];
    const first = flushLock("s1", async () => {
      order.push("first start");
      await later();
      order.push("first end");
      throw new Error("save failed");
    }, null);
    const second = flushLock("s1", async () => {
      order.push("second");
      return 2;
    }, null);
    const other = flushLock("s2", async () => {
      order.push("other sheet");
    }, null);
    await expect(first).rejects.toThrow("save failed");
    expect(await second).toBe(2);
    await other;
    expect(order).toEqual(["first start", "other sheet", "first end", "second"]);
    await later();
    expect(pendingFallbackLocks()).toEqual([]);
  });

  it("asks Web Locks for an exclusive lock named after the sheet", async () => {
    const asked: string[] = [];
    const locks: LockManagerLike = {
      request: async (name, options, task) => {
        asked.push(`${name} ${options.mode}`);
        return task();
      },
    };
    expect(await flushLock("abc", async () => "done", locks)).toBe("done");
    expect(asked).toEqual(["nv-flush:abc exclusive"]);
  });
});
