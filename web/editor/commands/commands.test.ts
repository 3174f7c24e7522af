import { describe, expect, it, vi } from "vitest";
import { rectPoints, testMarkup } from "../../markups/testMarkup";
import { KO_DICTIONARY } from "../../text/dictionary";
import { translatorFor } from "../../text/translator";
import { AnnotationStore } from "../store/annotationStore";
import { createEditorTools } from "../tools/registry";
import type { ToolId } from "../tools/types";
import type { CommandContext, CommandState } from "./context";
import { redo, undo } from "./history";
import { addAnnotation, deleteMarkups, moveMarkups, selectMarkups } from "./markups";
import { switchTool } from "./tools";

function harness(state: Partial<CommandState> = {}) {
  const store = new AnnotationStore();
  const s: CommandState = {
    activeFileId: "f1",
    pageIndex: 2,
    readOnly: false,
    permission: null,
    activeLayer: null,
    lockedLayers: new Set(),
    preset: null,
    selection: new Set(),
    ...state,
  };
  const statuses: string[] = [];
  let active: ToolId = "select";
  const ctx: CommandContext = {
    store,
    tools: createEditorTools(translatorFor("ko")),
    state: () => s,
    dictionary: () => KO_DICTIONARY,
    setSelection: (ids) => (s.selection = ids),
    setActiveTool: (id) => (active = id),
    setPreset: (preset) => (s.preset = preset),
    setStatus: (text) => statuses.push(text),
    markOwnerEdited: vi.fn(),
  };
  return { ctx, store, s, statuses, active: () => active };
}

const rect = (fields = {}) => testMarkup({ geometry: { type: "rect", points: rectPoints(0, 0, 10, 10) }, ...fields });

describe("editor commands", () => {
  it("stamps a new markup with the current page, file, usable layer and armed preset", () => {
    const h = harness({ activeLayer: "설비", lockedLayers: new Set(["설비"]), preset: { style: {}, reviewStatus: "inReview", subject: "기둥" } });
    addAnnotation(h.ctx, rect({ id: "a" }));
    expect(h.store.getById("a")).toMatchObject({ pageIndex: 2, fileId: "f1", sheetId: "f1:2", layer: "기본", reviewStatus: "inReview", subject: "기둥" });
    h.s.activeLayer = "전기";
    addAnnotation(h.ctx, rect({ id: "b", layer: "내 층", fileId: "f0", sheetId: "f0:0" }));
    expect(h.store.getById("b")).toMatchObject({ layer: "내 층", fileId: "f0", sheetId: "f0:0", pageIndex: 2 });
  });

  it("selects exactly or toggles", () => {
    const h = harness();
    selectMarkups(h.ctx, ["a", "b"], false);
    selectMarkups(h.ctx, ["b", "c"], true);
    expect([...h.s.selection]).toEqual(["a", "c"]);
  });

  it("moves as one undo step and sends an owner's move of another author's markup", async () => {
    const onOwnerEditMarkup = vi.fn(async () => 1);
    const h = harness({ role: "owner", currentUserId: "me", onOwnerEditMarkup });
    addAnnotation(h.ctx, rect({ id: "mine" }));
    addAnnotation(h.ctx, rect({ id: "theirs", author: "other" }));
    moveMarkups(h.ctx, ["mine", "theirs"], 5, -2);
    expect(h.store.getById("theirs")!.geometry.points[0]).toEqual({ x: 5, y: -2 });
    expect(onOwnerEditMarkup).toHaveBeenCalledTimes(1);
    expect(h.ctx.markOwnerEdited).toHaveBeenCalledWith(["theirs"]);
    undo(h.ctx);
    expect(h.store.getById("mine")!.geometry.points[0]).toEqual({ x: 0, y: 0 });
    expect(h.store.getById("theirs")!.geometry.points[0]).toEqual({ x: 0, y: 0 });
    redo(h.ctx);
    expect(h.store.getById("mine")!.geometry.points[0]).toEqual({ x: 5, y: -2 });
    expect(h.statuses).toEqual(["실행 취소", "다시 실행"]);
  });

  it("deletes only own markups unless the user is the owner, and reports the backend's failure", async () => {
    const onDeleteMarkups = vi.fn(async () => Promise.reject(new Error("offline")));
    const h = harness({ currentUserId: "me", onDeleteMarkups });
    addAnnotation(h.ctx, rect({ id: "theirs", author: "other" }));
    await deleteMarkups(h.ctx, ["theirs"]);
    expect(h.store.getById("theirs")).toBeDefined();
    expect(h.statuses.at(-1)).toBe("다른 멤버가 만든 마크업입니다 — 오너만 삭제할 수 있어요");
    h.s.role = "owner";
    await deleteMarkups(h.ctx, ["theirs"]);
    expect(h.store.getById("theirs")).toBeUndefined();
    expect(onDeleteMarkups).toHaveBeenCalledWith(["theirs"]);
    expect(h.statuses.at(-1)).toBe("삭제 처리 실패: offline");
  });

  it.each([
    ["read-only refuses drawing tools", { readOnly: true }, "markup-rect", false, "과거 버전 · 읽기 전용"],
    ["read-only keeps select", { readOnly: true }, "pan", true, undefined],
    ["a commenter cannot calibrate", { permission: { canEdit: false, canComment: true } }, "calibrate", false, "축척 보정은 편집자 이상만 할 수 있습니다"],
    ["a viewer cannot draw", { permission: { canEdit: false, canComment: false } }, "markup-rect", false, "읽기 전용 권한입니다 — 편집 도구를 사용할 수 없습니다"],
  ] as const)("%s", (_name, state, tool, switched, status) => {
    const h = harness({ ...state, preset: { style: { strokeColor: "#000000" } } });
    expect(switchTool(h.ctx, tool)).toBe(switched);
    expect(h.active()).toBe(switched ? tool : "select");
    expect(h.statuses[0]).toBe(status);
    expect(h.s.preset).toBe(switched ? null : h.s.preset);
  });
});
