import { describe, expect, it } from "vitest";
import { testMarkup } from "../../markups/testMarkup";
import { allOfFile, mineForSync, nextRevisionNumberFor, pendingCandidateCountFor } from "./markupSets";

const markups = [
  testMarkup({ id: "a", label: "R2" }),
  testMarkup({ id: "b", fileId: "f0", author: "me", label: "R10" }),
  testMarkup({ id: "c", fileId: "f0", author: "other", label: "R11x" }),
  testMarkup({ id: "d", fileId: "f1", label: "R40", source: "ai", status: "pending" }),
  testMarkup({ id: "e", fileId: "f0", source: "ai", status: "pending" }),
];

describe("markup sets of a file", () => {
  it("counts markups without file as the first file's and persists only the user's own", () => {
    expect(allOfFile(markups, "f0").map((m) => m.id)).toEqual(["a", "b", "c", "e"]);
    expect(mineForSync(markups, "f0", "me").map((m) => m.id)).toEqual(["a", "b", "e"]);
    expect(mineForSync(markups, "f0", undefined).map((m) => m.id)).toEqual(["a", "e"]);
  });

  it("numbers revisions from whole R-labels of the file and counts pending AI candidates", () => {
    expect(nextRevisionNumberFor(markups, "f0")).toBe(11);
    expect(nextRevisionNumberFor(markups, "f2")).toBe(1);
    expect(pendingCandidateCountFor(markups, "f0")).toBe(1);
  });
});
