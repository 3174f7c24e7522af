import { describe, expect, it, vi } from "vitest";
import { reviewFromChat, type ReviewDeps } from "./review";

function deps(published: boolean, publishedRows = 1): ReviewDeps & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    isPublished: vi.fn(async () => published),
    publishByAnn: vi.fn(async () => {
      calls.push("publish");
      return publishedRows;
    }),
    setReview: vi.fn(async (_sheet, _ids, status) => {
      calls.push(status);
      return 1;
    }),
  };
}

const REF = { sheet_id: "sheet", ann_id: "ann-1" };

describe("reviewing a markup from the chat", () => {
  it.each([
    ["a reviewer approves a published markup without publishing it again", "reviewer", false, ["approved"]],
    ["an owner approves a private markup: published first", "owner", true, ["publish", "approved"]],
  ])("%s", async (_name, role, needsPublish, calls) => {
    const d = deps(!needsPublish);
    await reviewFromChat(REF, "approved", role, d);
    expect(d.calls).toEqual(calls);
  });

  it("asks for a revision without publishing", async () => {
    const d = deps(false);
    await reviewFromChat(REF, "reviseNeeded", "reviewer", d);
    expect(d.calls).toEqual(["reviseNeeded"]);
  });

  it.each([
    ["an editor", "editor", REF, deps(true)],
    ["a viewer", "viewer", REF, deps(true)],
    ["a ref without a sheet", "owner", { sheet_id: null, ann_id: "ann-1" }, deps(true)],
    ["a publish that changed no row", "owner", REF, deps(false, 0)],
  ])("fails for %s and records no review", async (_name, role, ref, d) => {
    await expect(reviewFromChat(ref, "approved", role, d)).rejects.toThrow();
    expect(d.setReview).not.toHaveBeenCalled();
  });
});
