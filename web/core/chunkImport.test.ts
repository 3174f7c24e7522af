import { afterEach, describe, expect, it, vi } from "vitest";
import { ChunkLoadFailed, retryChunkImport } from "./chunkImport";

const moduleError = () => new TypeError("Failed to fetch dynamically imported module: https://x/assets/a.js");

describe("retryChunkImport", () => {
  afterEach(() => vi.useRealTimers());

  it("tries a failed module load once more after 300 ms", async () => {
    vi.useFakeTimers();
    const loader = vi.fn().mockRejectedValueOnce(moduleError()).mockResolvedValueOnce("module");
    const loaded = retryChunkImport(loader);
    await vi.advanceTimersByTimeAsync(299);
    expect(loader).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    await expect(loaded).resolves.toBe("module");
    expect(loader).toHaveBeenCalledTimes(2);
  });

  it("raises ChunkLoadFailed with the message after a second module-load failure", async () => {
    vi.useFakeTimers();
    const loader = vi.fn().mockRejectedValue(new Error("Importing a module script failed."));
    const loaded = retryChunkImport(loader).catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(300);
    const error = await loaded;
    expect(error).toBeInstanceOf(ChunkLoadFailed);
    expect((error as Error).name).toBe("ChunkLoadFailed");
    expect((error as Error).message).toBe("Importing a module script failed.");
  });

  it("passes any other failure through at once", async () => {
    const failure = new Error("engine aborted");
    const loader = vi.fn().mockRejectedValue(failure);
    await expect(retryChunkImport(loader)).rejects.toBe(failure);
    expect(loader).toHaveBeenCalledTimes(1);
  });
});
