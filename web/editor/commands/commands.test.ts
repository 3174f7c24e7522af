import { describe, expect, it, vi } from "vitest";
import type { Markup } from "../../markups/markup";
import { MarkupReviewFailed } from "../../markups/service/errors";
import { testMarkup } from "../../markups/testMarkup";
import { clampEditorPosition } from "./text";
import { toolOfTemplate } from "./tools";
import { commandHarness, rect, type CommandHarness } from "./testHarness";

const mine = (id: string, fields: Partial<Markup> = {}) => rect({ id, author: "me", ...fields });
const theirs = (id: string, fields: Partial<Markup> = {}) => rect({ id, author: "other", ...fields });

describe("adding and selecting", () => {
  it("stamps a new markup with the current page, file, usable layer and armed preset", () => {
    const h = commandHarness({ activeLayer: "설비", lockedLayers: new Set(["설비"]), preset: { style: {}, reviewStatus: "inReview", subject: "기둥" } });
    h.commands.addAnnotation(rect({ id: "a", fileId: undefined, pageIndex: 0 }));
    expect(h.store.getById("a")).toMatchObject({ pageIndex: 2, fileId: "f1", sheetId: "f1:2", layer: "기본", reviewStatus: "inReview", subject: "기둥" });
    h.s.activeLayer = "전기";
    h.commands.addAnnotation(rect({ id: "b", layer: "내 층", fileId: "f0", sheetId: "f0:0" }));
    expect(h.store.getById("b")).toMatchObject({ layer: "내 층", fileId: "f0", sheetId: "f0:0", pageIndex: 2 });
    h.commands.addAnnotation(rect({ id: "c", layer: "  " }));
    expect(h.store.getById("c")!.layer).toBe("전기");
  });

  it("adds candidates from outside the tools as one undo step, each under a fresh UUID on its own page", () => {
    const h = commandHarness({ activeLayer: "전기" });
    const { id: _id, createdAt: _c, updatedAt: _u, ...cloud } = rect({ id: "x", fileId: "f0", sheetId: "f0:3", pageIndex: 3, source: "ai", status: "pending" });
    const ids = h.commands.addAnnotations([cloud, { ...cloud, label: "R5" }]);
    expect(ids).toHaveLength(2);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(h.store.getById(ids[1]!)).toMatchObject({ label: "R5", pageIndex: 3, sheetId: "f0:3", layer: "전기", status: "pending" });
    h.store.undo();
    expect(ids.map((id) => h.store.getById(id))).toEqual([undefined, undefined]);
  });

  it("selects exactly or toggles; a lone material pin opens its panel; pruning drops ids gone from the store", () => {
    const h = commandHarness();
    h.load(rect({ id: "a" }), rect({ id: "pin", type: "material-pin" }));
    h.commands.select(["a", "b"], false);
    h.commands.select(["b", "c"], true);
    expect([...h.s.selection]).toEqual(["a", "c"]);
    expect(h.panels.openMaterialPanel).not.toHaveBeenCalled();
    h.commands.select(["pin"], false);
    expect(h.panels.openMaterialPanel).toHaveBeenCalledWith("pin");
    h.s.shown = [...h.store.getAll(), rect({ id: "overlay", author: "other" }), rect({ id: "stale", author: "me" })];
    h.s.selection = new Set(["a", "gone", "overlay", "stale"]);
    h.commands.pruneSelection();
    expect([...h.s.selection]).toEqual(["a", "overlay"]);
  });

  it("select all takes the shown page of the active file only", () => {
    const h = commandHarness();
    h.load(rect({ id: "here" }), rect({ id: "other page", pageIndex: 1 }), rect({ id: "other file", fileId: "f0" }));
    h.commands.selectAll();
    expect([...h.s.selection]).toEqual(["here"]);
  });
});

describe("clipboard and duplicate", () => {
  it("copy answers false on an empty selection", () => {
    const h = commandHarness();
    expect(h.commands.copy()).toBe(false);
    expect(h.commands.paste()).toBe(false);
  });

  it("pastes on another page at the same coordinates as one step, as the user's own new markups", () => {
    const h = commandHarness();
    h.load(
      theirs("a", { reviewStatus: "approved", visibility: "published", zOrder: 4, subject: "벽", layer: "L" }),
      theirs("b", { geometry: { type: "point", points: [{ x: 7, y: 9 }] } }),
    );
    h.s.selection = new Set(["a", "b"]);
    expect(h.commands.copy()).toBe(true);
    expect(h.last()).toBe("2개 마크업 복사됨");
    h.s.pageIndex = 5;
    h.s.activeFileId = "f3";
    expect(h.commands.paste()).toBe(true);
    const copies = [...h.s.selection].map((id) => h.store.getById(id)!);
    expect(copies).toHaveLength(2);
    for (const copy of copies) {
      expect(copy).toMatchObject({ pageIndex: 5, fileId: "f3", sheetId: "f3:5" });
      expect(copy.author ?? copy.reviewStatus ?? copy.visibility ?? copy.zOrder).toBeUndefined();
    }
    expect(copies[0]).toMatchObject({ subject: "벽", layer: "L", geometry: h.store.getById("a")!.geometry });
    expect(copies[1]!.geometry.points).toEqual([{ x: 7, y: 9 }]);
    expect(h.last()).toBe("2개 마크업을 붙여넣었습니다");
    expect(h.undoDepth()).toBe(1);
  });

  it("duplicates 12 units right and down without subject or layer, one undo entry per copy", () => {
    const h = commandHarness();
    h.load(rect({ id: "a", subject: "벽", layer: "L" }), rect({ id: "b" }), rect({ id: "c" }));
    h.commands.duplicate(["a", "b", "c", "missing"]);
    const copies = [...h.s.selection].map((id) => h.store.getById(id)!);
    expect(copies).toHaveLength(3);
    expect(copies[0]!.geometry.points[0]).toEqual({ x: 12, y: 12 });
    expect(copies[0]!.subject ?? copies[0]!.layer).toBeUndefined();
    expect(h.last()).toBe("3개 마크업을 복제했습니다");
    expect(h.undoDepth()).toBe(3);
  });
});

describe("delete", () => {
  const setUp = (role: "owner" | "editor") => {
    const onDeleteMarkups = vi.fn(async () => undefined);
    const h = commandHarness({ role, onDeleteMarkups });
    h.load(mine("own"), theirs("foreign"), rect({ id: "unowned" }));
    // Shown only through the live overlay, not in the store.
    h.s.shown = [...h.store.getAll(), theirs("overlay")];
    return { h, onDeleteMarkups };
  };

  it.each([
    { role: "editor" as const, ids: ["own", "foreign", "unowned", "nowhere"], deleted: ["own", "unowned"], status: "삭제됨 (2개)", foreign: [] as string[] },
    { role: "editor" as const, ids: ["foreign", "overlay"], deleted: [], status: "다른 멤버가 만든 마크업입니다 — 오너만 삭제할 수 있어요", foreign: [] },
    { role: "owner" as const, ids: ["own", "foreign", "overlay", "nowhere"], deleted: ["own", "foreign", "overlay"], status: "삭제됨 (3개)", foreign: ["foreign", "overlay"] },
  ])("$role deletes $ids", async ({ role, ids, deleted, status, foreign }) => {
    const { h, onDeleteMarkups } = setUp(role);
    h.s.selection = new Set(ids);
    await h.commands.delete(ids);
    if (deleted.length) expect(onDeleteMarkups).toHaveBeenCalledWith(deleted);
    else expect(onDeleteMarkups).not.toHaveBeenCalled();
    for (const id of deleted) expect(h.store.getById(id)).toBeUndefined();
    expect([...h.s.selection].filter((id) => deleted.includes(id))).toEqual([]);
    expect(h.last()).toBe(status);
    if (foreign.length) {
      expect(h.session.dropFromOverlay).toHaveBeenCalledWith(foreign);
      expect(h.session.broadcastMarkupDelta).toHaveBeenCalledWith([], foreign);
    } else expect(h.session.broadcastMarkupDelta).not.toHaveBeenCalled();
    expect(h.session.notifyLocalMarkupsChanged).toHaveBeenCalledTimes(deleted.length ? 1 : 0);
  });

  it("reports the backend's failure and keeps the local delete", async () => {
    const h = commandHarness({ onDeleteMarkups: async () => Promise.reject(new Error("offline")) });
    h.load(mine("a"));
    await h.commands.delete(["a"]);
    expect(h.store.getById("a")).toBeUndefined();
    expect(h.last()).toBe("삭제 처리 실패: offline");
  });
});

describe("moves", () => {
  it("moves as one undo step and sends an owner's move of another author's markup to the backend and peers", () => {
    const onOwnerEditMarkup = vi.fn(async () => 1);
    const h = commandHarness({ role: "owner", onOwnerEditMarkup });
    h.load(mine("mine"), theirs("theirs"));
    h.commands.move(["mine", "theirs"], 5, -2);
    expect(h.store.getById("theirs")!.geometry.points[0]).toEqual({ x: 5, y: -2 });
    expect(onOwnerEditMarkup).toHaveBeenCalledWith(expect.objectContaining({ id: "theirs", author: "other" }));
    expect(onOwnerEditMarkup).toHaveBeenCalledTimes(1);
    expect(h.ctx.markOwnerEdited).toHaveBeenCalledWith(["theirs"]);
    expect(h.session.broadcastMarkupDelta).toHaveBeenCalledWith([expect.objectContaining({ id: "theirs" })], []);
    h.commands.undo();
    expect(h.store.getById("theirs")!.geometry.points[0]).toEqual({ x: 0, y: 0 });
    h.commands.redo();
    expect(h.store.getById("mine")!.geometry.points[0]).toEqual({ x: 5, y: -2 });
    expect(h.statuses).toEqual(["실행 취소", "다시 실행"]);
  });

  it("an owner's edit starts from what the overlay shows: a newer copy, or one that was never in the store", () => {
    const onOwnerEditMarkup = vi.fn(async (_m: Markup) => 1);
    const h = commandHarness({ role: "owner", onOwnerEditMarkup });
    h.load(theirs("t", { label: "loaded", updatedAt: new Date(1000) }));
    const moved = theirs("t", { label: "moved by its author", updatedAt: new Date(5000), geometry: { type: "rect", points: [{ x: 40, y: 40 }] } });
    h.s.shown = [moved, theirs("o", { updatedAt: new Date(5000) })];
    h.commands.setStrokeColor(["t"], "#000000");
    expect(h.store.getById("t")).toMatchObject({ label: "moved by its author", geometry: { points: [{ x: 40, y: 40 }] }, author: "other" });
    h.commands.move(["o"], 1, 2);
    expect(h.store.getById("o")!.geometry.points[0]).toEqual({ x: 1, y: 2 });
    expect(onOwnerEditMarkup.mock.calls.map(([m]) => m.label ?? m.id)).toEqual(["moved by its author", "o"]);
    h.commands.undo();
    expect(h.store.getById("o")!.geometry.points[0]).toEqual({ x: 0, y: 0 });
  });

  it("keeps other authors' markups in place for everyone but the owner", () => {
    const h = commandHarness({ role: "editor", onOwnerEditMarkup: vi.fn() });
    h.load(mine("mine"), theirs("theirs"));
    h.commands.move(["mine", "theirs"], 5, 5);
    expect(h.store.getById("mine")!.geometry.points[0]).toEqual({ x: 5, y: 5 });
    expect(h.store.getById("theirs")!.geometry.points[0]).toEqual({ x: 0, y: 0 });
    expect(h.last()).toBe("다른 멤버가 만든 마크업입니다 — 오너만 수정할 수 있어요");
  });
});

describe("ordering", () => {
  const stacked = (h: CommandHarness) => {
    h.load(mine("a", { zOrder: 0 }), mine("b", { zOrder: 0 }), mine("c", { zOrder: 0 }), theirs("t", { zOrder: 0 }));
    h.s.shown = h.store.getAll();
  };

  it("sends two to the back below others at 0 as -2 and -1 in paint order", () => {
    const h = commandHarness({ role: "owner" });
    stacked(h);
    h.commands.sendToBack(["c", "a"]);
    expect([h.store.getById("a")!.zOrder, h.store.getById("c")!.zOrder]).toEqual([-2, -1]);
    expect(h.last()).toBe("맨 뒤로 보냈습니다");
  });

  it("does nothing, and records nothing, when the markups already sit on top", () => {
    const h = commandHarness({ role: "owner" });
    stacked(h);
    h.commands.bringToFront(["c", "t"]);
    expect(h.store.canUndo()).toBe(false);
    expect(h.statuses).toEqual([]);
    h.commands.bringToFront(["a"]);
    expect(h.store.getById("a")!.zOrder).toBe(1);
  });

  it("leaves other authors' markups to the owner", () => {
    const h = commandHarness({ role: "editor" });
    stacked(h);
    h.commands.bringToFront(["t"]);
    expect(h.last()).toBe("순서를 바꿀 수 있는 마크업이 없습니다");
    expect(h.store.canUndo()).toBe(false);
  });
});

describe("review and publish", () => {
  it("clears with none, skips the backend when nothing changed and reports a partial write", async () => {
    const onSetReview = vi.fn(async () => undefined);
    const h = commandHarness({ role: "reviewer", onSetReview });
    h.load(mine("a", { reviewStatus: "approved" }), mine("b"));
    await h.commands.setReviewStatus(["b"], "none");
    expect(onSetReview).not.toHaveBeenCalled();
    await h.commands.setReviewStatus(["a", "b"], "none");
    expect(onSetReview).toHaveBeenCalledWith(["a"], "none");
    expect(h.store.getById("a")!.reviewStatus).toBe("none");
    onSetReview.mockRejectedValueOnce(new MarkupReviewFailed(1, 2));
    await h.commands.setReviewStatus(["a", "b"], "rejected");
    expect(h.last()).toBe("검토 상태가 2건 중 1건만 저장됐습니다");
  });

  it("needs canApprove when the role is known", async () => {
    const onSetReview = vi.fn();
    const h = commandHarness({ role: "editor", onSetReview });
    h.load(mine("a"));
    await h.commands.setReviewStatus(["a"], "approved");
    expect(onSetReview).not.toHaveBeenCalled();
    expect(h.store.getById("a")!.reviewStatus).toBeUndefined();
  });

  it("reports a publish that changed fewer rows than asked", async () => {
    const h = commandHarness({ onPublishMarkups: async () => 1 });
    h.load(mine("a"), mine("b", { visibility: "published" }));
    await h.commands.publish(["a", "b"], true);
    expect(h.store.getById("a")!.visibility).toBe("published");
    expect(h.last()).toBe("일부만 처리됨 (1/2개) — 새로고침 후 확인해 주세요");
  });
});

describe("read-only", () => {
  const mutations: [string, (h: CommandHarness) => unknown][] = [
    ["delete", (h) => h.commands.delete(["a"])],
    ["paste", (h) => h.commands.paste()],
    ["duplicate", (h) => h.commands.duplicate(["a"])],
    ["move", (h) => h.commands.move(["a"], 1, 1)],
    ["order", (h) => h.commands.sendToBack(["a"])],
    ["review", (h) => h.commands.setReviewStatus(["a"], "approved")],
    ["publish", (h) => h.commands.publish(["a"], true)],
    ["style", (h) => h.commands.setStyle({ strokeWidth: 3 })],
    ["stroke colour", (h) => h.commands.setStrokeColor(["a"], "#000000")],
    ["rename", (h) => h.commands.rename("a", "new")],
    ["subject", (h) => h.commands.setSubject(["a"], "새")],
    ["layer", (h) => h.commands.setLayer(["a"], "새")],
    ["layer rename", (h) => h.commands.renameLayer("기본", "새")],
    ["thickness", (h) => h.commands.setThickness("a", 0.2)],
    ["callout tip", (h) => h.commands.calloutTip("a", { x: 1, y: 1 })],
    ["text", (h) => h.commands.openTextEdit("a", { x: 0, y: 0 }, 14)],
    ["material", (h) => h.commands.materialPinInput({ x: 1, y: 1 })],
  ];

  it.each([
    ["a past version", { readOnly: true }, "과거 버전 · 읽기 전용"],
    ["a shared view", { readOnly: true, readOnlyReason: "share" as const }, "공유 보기 · 읽기 전용"],
    ["a session without comment rights", { permission: { canEdit: false, canComment: false } }, "읽기 전용 권한입니다 — 편집 도구를 사용할 수 없습니다"],
  ])("%s refuses every change with its reason, selection and copy stay", async (_what, state, text) => {
    for (const [, run] of mutations) {
      const onDeleteMarkups = vi.fn();
      const h = commandHarness({ ...state, role: "owner", onDeleteMarkups, onPublishMarkups: vi.fn(), onSetReview: vi.fn() });
      h.load(testMarkup({ id: "a", type: "callout", fileId: "f1", geometry: { type: "polygon", points: [{ x: 0, y: 0 }] } }));
      h.s.selection = new Set(["a"]);
      h.commands.copy();
      const before = JSON.stringify(h.store.getAll());
      await run(h);
      expect(JSON.stringify(h.store.getAll())).toBe(before);
      expect(h.last()).toBe(text);
      expect(onDeleteMarkups).not.toHaveBeenCalled();
    }
    const h = commandHarness(state);
    h.load(rect({ id: "a" }));
    h.commands.selectAll();
    expect(h.commands.copy()).toBe(true);
  });
});

describe("properties and layers", () => {
  it.each([
    { role: "editor" as const, changed: ["own"], sent: [] as string[], status: "다른 멤버가 만든 마크업은 오너만 수정할 수 있어요" },
    { role: "owner" as const, changed: ["own", "foreign"], sent: ["foreign"], status: undefined },
  ])("$role renames a layer holding own and foreign markups", ({ role, changed, sent, status }) => {
    const onOwnerEditMarkup = vi.fn(async (_m: Markup) => 1);
    const h = commandHarness({ role, onOwnerEditMarkup });
    h.load(mine("own", { layer: "설비" }), theirs("foreign", { layer: "설비" }), mine("elsewhere", { layer: "전기" }));
    h.commands.renameLayer("설비", "기계");
    expect(h.store.getAll().filter((m) => m.layer === "기계").map((m) => m.id)).toEqual(changed);
    expect(onOwnerEditMarkup.mock.calls.map(([m]) => m.id)).toEqual(sent);
    expect(h.last()).toBe(status);
  });

  it("an owner's slider drag over another author's markup is one undo step and one save, sent when it ends", () => {
    const onOwnerEditMarkup = vi.fn(async (_m: Markup) => 1);
    const h = commandHarness({ role: "owner", onOwnerEditMarkup });
    h.load(theirs("foreign", { style: { strokeWidth: 2, opacity: 1 } }), mine("own", { style: { strokeWidth: 2, opacity: 1 } }));
    h.s.selection = new Set(["foreign", "own"]);
    for (const width of [3, 4, 5, 6]) h.commands.setStyle({ strokeWidth: width }, true);
    expect(onOwnerEditMarkup).not.toHaveBeenCalled();
    h.commands.endStyleGesture();
    expect(onOwnerEditMarkup.mock.calls.map(([m]) => [m.id, m.style.strokeWidth])).toEqual([["foreign", 6]]);
    h.commands.setStyle({ opacity: 0.5 });
    expect(onOwnerEditMarkup).toHaveBeenCalledTimes(2);
    const widths = () => h.store.getAll().map((m) => [m.style.strokeWidth, m.style.opacity]);
    h.commands.undo();
    expect(widths()).toEqual([[6, 1], [6, 1]]);
    h.commands.undo();
    expect(widths()).toEqual([[2, 1], [2, 1]]);
    h.commands.redo();
    expect(widths()).toEqual([[6, 1], [6, 1]]);
  });

  it("a rectangle's stroke colour from the list also fills it at alpha 0.22; a line keeps its fill", () => {
    const h = commandHarness();
    h.load(mine("r"), mine("l", { type: "polyline", geometry: { type: "line", points: [] } }));
    h.commands.setStrokeColor(["r", "l"], "#dc2626");
    expect(h.store.getById("r")!.style).toEqual({ strokeColor: "#dc2626", fillColor: "rgba(220,38,38,0.22)" });
    expect(h.store.getById("l")!.style).toEqual({ strokeColor: "#dc2626" });
  });

  it("thickness gives the volume from the stored area and writes both into the measurement", () => {
    const h = commandHarness();
    h.load(mine("a", { payload: { measurement: { type: "area", valueInSqm: 20 } } }), mine("b"));
    h.commands.setThickness("a", 0.25);
    expect(h.store.getById("a")).toMatchObject({ thickness: 0.25, volume: 5, payload: { measurement: { valueInSqm: 20, thicknessInM: 0.25, volumeInM3: 5 } } });
    h.commands.setThickness("b", Number.NaN);
    expect(h.store.getById("b")!.thickness).toBe(0);
    expect(h.store.getById("b")!.volume).toBeUndefined();
  });

  it("the style panel merges into every editable selected markup", () => {
    const h = commandHarness();
    h.load(mine("a", { style: { strokeColor: "#000000", strokeWidth: 0 } }));
    h.s.selection = new Set(["a"]);
    h.commands.setStyle({ opacity: 0.5 });
    expect(h.store.getById("a")!.style).toEqual({ strokeColor: "#000000", strokeWidth: 0, opacity: 0.5 });
  });
});

describe("text and callouts", () => {
  it.each([
    ["inside stays", { x: 200, y: 300 }, { x: 200, y: 300 }],
    ["past the right and bottom edges comes back with room for a line", { x: 790, y: 595 }, { x: 680, y: 568 }],
    ["above and left of the canvas comes in", { x: -30, y: 40 }, { x: 100, y: 50 }],
  ])("the inline editor's corner %s", (_name, position, expected) => {
    expect(clampEditorPosition(position, { left: 100, top: 50, right: 800, bottom: 600 }, 20)).toEqual(expected);
  });

  const callout = (fields: Partial<Markup> = {}) =>
    mine("c", { type: "callout", label: "말", geometry: { type: "polygon", points: [{ x: 0, y: 0 }, { x: 10, y: 10 }, { x: 60, y: 30 }] }, ...fields });

  it("a resized box stops fitting its text; another author's tip stays for a non-owner", () => {
    const h = commandHarness({ role: "editor" });
    h.load(callout(), theirs("t", { type: "callout", geometry: { type: "polygon", points: [{ x: 0, y: 0 }] } }));
    h.commands.calloutBox("c", { x: 5, y: 5 }, { x: 80, y: 50 });
    expect(h.store.getById("c")).toMatchObject({ style: { autoFit: false }, geometry: { points: [{ x: 0, y: 0 }, { x: 5, y: 5 }, { x: 80, y: 50 }] } });
    h.commands.calloutTip("t", { x: 9, y: 9 });
    expect(h.store.getById("t")!.geometry.points[0]).toEqual({ x: 0, y: 0 });
    expect(h.last()).toBe("다른 멤버가 만든 마크업입니다 — 오너만 수정할 수 있어요");
  });

  it("refuses to open another author's text for a non-owner", () => {
    const h = commandHarness({ role: "editor" });
    h.load(theirs("t", { type: "text", label: "x" }));
    expect(h.commands.openTextEdit("t", { x: 0, y: 0 }, 14)).toBeNull();
    expect(h.last()).toBe("다른 멤버가 만든 마크업입니다 — 오너만 내용을 수정할 수 있어요");
  });

  it.each([
    [1, "텍스트를 수정했습니다"],
    [0, "수정 권한이 없습니다"],
  ])("an owner's text edit of another author's markup answering %i rows", async (rows, status) => {
    const h = commandHarness({ role: "owner", onOwnerEditMarkup: async () => rows });
    h.load(theirs("t", { type: "text", label: "old" }));
    const input = h.commands.openTextEdit("t", { x: 0, y: 0 }, 14)!;
    expect(input.initialValue).toBe("old");
    await h.commands.commitText(input, "  new  ");
    expect(h.store.getById("t")!.label).toBe("new");
    expect(h.last()).toBe(status);
  });

  it("a new text and a new callout take the preset's colours and the typed width", () => {
    const h = commandHarness({ preset: { style: { strokeColor: "#dc2626" } } });
    void h.commands.commitText({ anchor: { x: 0, y: 0 }, pdfPoint: { x: 3, y: 4 }, fontSize: 16 }, "안녕");
    const text = h.store.getAll()[0]!;
    expect(text).toMatchObject({ type: "text", label: "안녕", geometry: { points: [{ x: 3, y: 4 }] }, style: { fontColor: "#dc2626", strokeColor: "#dc2626", fontSize: 16 } });
    h.commands.commitCallout({ anchor: { x: 0, y: 0 }, leaderTip: { x: 0, y: 0 }, boxTopLeft: { x: 10, y: 10 }, boxBottomRight: { x: 20, y: 30 }, fontSize: 12, pdfPerCssPx: 0.5 }, "말풍선", 100);
    const made = h.store.getAll()[1]!;
    expect(made.geometry.points[2]!.x).toBe(10 + 56);
    expect(made.style).toMatchObject({ strokeColor: "#dc2626", fontColor: "#18181B", strokeWidth: 1.5 });
    expect(h.last()).toBe("말풍선을 추가했습니다");
  });
});

describe("owner deltas from peers", () => {
  it("takes an owner's change of own markups outside the history with both baselines; others' markups stay", () => {
    const h = commandHarness();
    h.load(mine("a", { label: "old" }), mine("gone"), theirs("t", { label: "keep" }));
    const target = { adoptIntoBaselines: vi.fn() };
    h.commands.applyOwnerDelta([mine("a", { label: "owner's" }), theirs("t", { label: "forged" })], ["gone", "t"], target);
    expect(h.store.getById("a")!.label).toBe("owner's");
    expect(h.store.getById("gone")).toBeUndefined();
    expect(h.store.getById("t")!.label).toBe("keep");
    expect(h.store.canUndo()).toBe(false);
    expect(target.adoptIntoBaselines).toHaveBeenCalledWith([expect.objectContaining({ id: "a", label: "owner's" })], ["gone"]);
  });
});

describe("tools", () => {
  it.each([
    ["read-only refuses drawing tools", { readOnly: true }, "markup-rect", false, "과거 버전 · 읽기 전용"],
    ["an offline copy says so", { readOnly: true, readOnlyReason: "offline" }, "calibrate", false, "오프라인 · 읽기 전용"],
    ["read-only keeps pan", { readOnly: true }, "pan", true, undefined],
    ["a commenter cannot calibrate", { permission: { canEdit: false, canComment: true } }, "calibrate", false, "축척 보정은 편집자 이상만 할 수 있습니다"],
    ["a viewer cannot draw", { permission: { canEdit: false, canComment: false } }, "markup-rect", false, "읽기 전용 권한입니다 — 편집 도구를 사용할 수 없습니다"],
  ] as const)("%s", (_name, state, tool, switched, status) => {
    const h = commandHarness({ ...state, preset: { style: { strokeColor: "#000000" } } });
    expect(h.commands.switchTool(tool)).toBe(switched);
    expect(h.active()).toBe(switched ? tool : "select");
    expect(h.statuses[0]).toBe(status);
    expect(h.s.preset).toBe(switched ? null : h.s.preset);
  });

  it("a count template arms its subject with the palette colour of its stroke; an editor's review preset is dropped", () => {
    const h = commandHarness({ role: "editor" });
    const armed = h.commands.activateChestTool({
      id: "t",
      name: "기둥 세기",
      kind: "markup-template",
      template: { annotationType: "count", style: { strokeColor: "#DC2626" }, subject: "기둥", reviewStatus: "approved" },
    });
    expect(armed).toBe(true);
    expect(h.active()).toBe("measure-count");
    expect(h.s.preset).toEqual({ style: { strokeColor: "#DC2626" }, subject: "기둥" });
    expect(h.panels.activateCountSubject).toHaveBeenCalledWith("기둥", expect.objectContaining({ id: "red" }));
    expect(h.last()).toBe("도구 적용됨: 기둥 세기 — 도면에 그리면 저장된 스타일이 적용됩니다");
  });

  it("maps template types to tools and arms a symbol on the stamp tool unless refused", () => {
    const types = ["text", "cloud", "callout", "arrow", "highlight", "oval", "polyline", "line", "area", "measurement", "length", "dimension", "count", "rect", "pin"];
    expect(types.map(toolOfTemplate)).toEqual([
      "markup-text", "markup-cloud", "markup-callout", "markup-arrow", "markup-highlight", "markup-oval", "markup-polyline", "markup-polyline",
      "measure-area", "measure-area", "measure-length", "measure-length", "measure-count", "markup-rect", "markup-rect",
    ]);
    const symbol = { id: "symbol:structural-column", name: "기둥", kind: "symbol" as const, symbolId: "structural-column", builtin: true as const };
    const h = commandHarness({ preset: { style: {} } });
    expect(h.commands.activateChestTool(symbol)).toBe(true);
    expect([h.active(), h.s.preset, h.ctx.tools["symbol-stamp"].getSymbol()?.id]).toEqual(["symbol-stamp", null, "structural-column"]);
    expect(h.last()).toBe("심볼 선택됨: 기둥 — 도면을 클릭해 배치");
    const viewer = commandHarness({ permission: { canEdit: false, canComment: false } });
    expect(viewer.commands.activateChestTool(symbol)).toBe(false);
    expect(viewer.last()).toBe("이 도구는 편집 권한이 필요합니다 — 관리자에게 요청하세요");
  });

  it("Escape closes only the first open overlay, else clears the selection", () => {
    const h = commandHarness();
    h.s.selection = new Set(["a"]);
    const menu = { open: true, close: vi.fn() };
    const text = { open: true, close: vi.fn() };
    h.commands.escape("select", [menu, text]);
    expect(menu.close).toHaveBeenCalled();
    expect(text.close).not.toHaveBeenCalled();
    expect(h.s.selection.size).toBe(1);
    h.commands.escape("select", [{ open: false, close: vi.fn() }]);
    expect(h.s.selection.size).toBe(0);
  });
});
