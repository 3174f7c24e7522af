// Unsaved section edits outlive reloads of the report and go only with their own section.
import { act, renderHook } from "@testing-library/react";
import { expect, it } from "vitest";
import { useSectionDrafts } from "./sectionDrafts";

it("keeps every unsaved section across reloads, drops only the redrafted one, and clears once published", () => {
  const view = renderHook(({ published }) => useSectionDrafts(published), { initialProps: { published: false } });
  act(() => {
    view.result.current.put("1. 공사 개요", { text: "아직 저장 안 한 개요" });
    view.result.current.put("2. 공정 현황", { table: { head: ["공종"], rows: [["철근"]] } });
  });
  // A redraft of another section reloads the report: the editor renders again, nothing is lost.
  view.rerender({ published: false });
  act(() => view.result.current.drop("2. 공정 현황"));
  expect(view.result.current.drafts).toEqual({ "1. 공사 개요": { text: "아직 저장 안 한 개요" } });
  view.rerender({ published: true });
  expect(view.result.current.drafts).toEqual({});
});
