import { describe, expect, it, vi } from "vitest";

// The engines' WebAssembly module cannot be loaded (blocked, missing from a deploy).
vi.mock("./exact/engineWasm", () => {
  throw new Error("engines: could not load norvane-engines.wasm (404)");
});

describe("the document engine without the hashing module", () => {
  it("still opens drawings and fails only the hash that was asked for", async () => {
    const m = await import("./engineModule");
    const dxf = ["0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "10", "0", "20", "0", "11", "5", "21", "5", "0", "ENDSEC", "0", "EOF"];
    const doc = await m.openDocument(() => Promise.reject(new Error("no PDF here")), new TextEncoder().encode(dxf.join("\n")), "plan.dxf", "");
    expect(doc.getPageSize(0)).toEqual({ width: 7, height: 7 });
    doc.close();
    await expect(m.loadHashing()).rejects.toThrow();
  });
});
