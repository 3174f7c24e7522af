import { describe, expect, it } from "vitest";
import type { Markup } from "../markups/markup";
import { ownPinSaver } from "./pinSaver";

const pin = (id: string, author?: string) => ({ id, type: "pin3d", anchorSpace: "3d", ...(author ? { author } : {}) }) as Markup;

describe("the 3D viewer's pin saves", () => {
  it("send only the user's own pins with the ids of the last successful save, also after a failure", async () => {
    const calls: [string[], string[]][] = [];
    let fail = false;
    const saver = ownPinSaver(async (own, lastSavedIds) => {
      calls.push([own.map((m) => m.id), [...lastSavedIds]]);
      if (fail) throw new Error("refused");
    }, "me");
    saver.loaded([pin("mine", "me"), pin("theirs", "b")]);
    fail = true;
    await expect(saver.save([pin("mine", "me"), pin("theirs", "b"), pin("new")])).rejects.toThrow("refused");
    fail = false;
    await saver.save([pin("mine", "me"), pin("theirs", "b"), pin("new")]);
    await saver.save([pin("mine", "me"), pin("theirs", "b"), pin("new"), pin("newer")]);
    expect(calls).toEqual([
      [["mine", "new"], ["mine"]],
      [["mine", "new"], ["mine"]],
      [["mine", "new", "newer"], ["mine", "new"]],
    ]);
  });
});
