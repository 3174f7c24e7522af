import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LangContext } from "../../text/lang";
import { commandHarness, rect } from "../commands/testHarness";
import { BUILTIN_SETS, SYMBOL_GROUPS, type ChestTool } from "../store/toolChest";
import type { ToolChestView } from "../store/useToolChest";
import { ApprovalLine } from "./approvalLine";
import { ApprovalPanel } from "./ApprovalPanel";
import { ChestPreview } from "./ChestPreview";
import { LibraryPanels } from "./LibraryPanels";
import { symbolById } from "./symbols";
import type { TemplateTool } from "./templates";
import { defaultTitleBlock } from "./titleBlock";
import { TitleBlockPanel } from "./TitleBlockPanel";
import { ToolChestPanel, type ToolChestPanelProps } from "./ToolChestPanel";

afterEach(cleanup);

const inLang = (lang: "ko" | "en", ui: ReactElement) => <LangContext.Provider value={{ lang, setLang: () => {} }}>{ui}</LangContext.Provider>;
const saved: TemplateTool = { id: "mytool_1", name: "빨간 사각형", kind: "markup-template", template: { annotationType: "rect", style: { strokeColor: "#DC2626" } } };

function chest(overrides: Partial<ToolChestPanelProps> = {}) {
  const props: ToolChestPanelProps = {
    recent: [],
    myTools: [],
    builtinSets: BUILTIN_SETS,
    symbolGroups: SYMBOL_GROUPS,
    activeToolId: null,
    onUse: vi.fn(),
    onRemoveMyTool: vi.fn(),
    onRenameMyTool: vi.fn(),
    ...overrides,
  };
  render(inLang("ko", <ToolChestPanel {...props} />));
  return props;
}
const section = (title: string) => screen.getByRole("button", { name: new RegExp(`^${title}\\s*\\d+$`) });

describe("tool chest panel", () => {
  it("opens with the saved tools and the first set; the symbols open on their first category", () => {
    chest();
    expect(screen.queryByRole("button", { name: /최근/ })).toBeNull();
    expect(section("내 도구").getAttribute("aria-expanded")).toBe("true");
    expect(screen.getByText(/도구로 저장/)).toBeTruthy();
    expect(section("건축 검토").getAttribute("aria-expanded")).toBe("true");
    expect(screen.getByText("설계 검토 — 수정요청 · 승인 · 강조")).toBeTruthy();
    expect(section("구조 검토").getAttribute("aria-expanded")).toBe("false");
    expect(screen.queryByText("구조검토 구름")).toBeNull();
    fireEvent.click(section("KS 심볼"));
    expect(screen.getByRole("tab", { name: "문", selected: true })).toBeTruthy();
    expect(screen.getByText("외여닫이문")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "구조" }));
    expect(screen.getByText("기둥")).toBeTruthy();
    expect(section("KS 심볼").textContent).toMatch(/10$/);
  });

  it("searches, uses a tile, and shows the recent hotkey and the active tile", () => {
    const recent = { ...BUILTIN_SETS[3]!.tools[0]!, hotkey: "1" };
    const props = chest({ recent: [recent], activeToolId: recent.id });
    expect(screen.getByTitle("단축키 1").textContent).toBe("1");
    expect(screen.getAllByRole("button", { name: "기둥 카운트", pressed: true })).toHaveLength(1);
    const search = screen.getByRole("searchbox", { name: "도구 검색…" });
    fireEvent.change(search, { target: { value: "cloud" } });
    expect(screen.getByText("검색 결과가 없습니다.")).toBeTruthy();
    fireEvent.change(search, { target: { value: "노트" } });
    const hits = screen.getAllByRole("button").filter((b) => b.hasAttribute("aria-pressed"));
    expect(hits.map((b) => b.title).sort()).toEqual(["검토 노트", "구조 노트"]);
    fireEvent.click(screen.getByRole("button", { name: "구조 노트" }));
    expect(props.onUse).toHaveBeenCalledWith(BUILTIN_SETS[1]!.tools[4]);
  });

  it("renames a saved tool on double-click with Enter, not with Escape or an unchanged name, and removes it", () => {
    const props = chest({ myTools: [saved] });
    const tile = screen.getByRole("button", { name: "빨간 사각형" });
    expect(tile.getAttribute("title")).toBe("빨간 사각형 · 이름 바꾸기 (더블클릭)");
    fireEvent.doubleClick(tile);
    let field = screen.getByRole("textbox", { name: "새 도구 이름" }) as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: "  벽 표시  " } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(props.onRenameMyTool).not.toHaveBeenCalled();
    fireEvent.doubleClick(screen.getByRole("button", { name: "빨간 사각형" }));
    field = screen.getByRole("textbox", { name: "새 도구 이름" }) as HTMLInputElement;
    fireEvent.blur(field);
    expect(props.onRenameMyTool).not.toHaveBeenCalled();
    fireEvent.doubleClick(screen.getByRole("button", { name: "빨간 사각형" }));
    field = screen.getByRole("textbox", { name: "새 도구 이름" }) as HTMLInputElement;
    fireEvent.change(field, { target: { value: "  벽 표시  " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(props.onRenameMyTool).toHaveBeenCalledExactlyOnceWith("mytool_1", "벽 표시");
    fireEvent.click(screen.getByRole("button", { name: "빨간 사각형 삭제" }));
    expect(props.onRemoveMyTool).toHaveBeenCalledWith("mytool_1");
  });

  it("names built-in sets and tools in English through their tc_ keys", () => {
    render(inLang("en", <ToolChestPanel recent={[]} myTools={[]} builtinSets={BUILTIN_SETS} symbolGroups={SYMBOL_GROUPS} activeToolId={null} onUse={vi.fn()} onRemoveMyTool={vi.fn()} onRenameMyTool={vi.fn()} />));
    expect(screen.getByRole("button", { name: "Revision cloud" })).toBeTruthy();
    expect(screen.getByRole("button", { name: /^MEP review\s*5$/ })).toBeTruthy();
  });
});

describe("tool previews", () => {
  const preview = (tool: ChestTool) => render(<ChestPreview tool={tool} />).container.querySelector("svg")!;
  const template = (annotationType: string, style: TemplateTool["template"]["style"], reviewStatus?: "approved") =>
    ({ id: "t", name: "t", kind: "markup-template", template: { annotationType, style, ...(reviewStatus && { reviewStatus }) } }) as TemplateTool;

  it("draws a symbol from the library, whatever else the tool carries", () => {
    const tool = { id: "symbol:structural-column", name: "기둥", kind: "symbol", symbolId: "structural-column", builtin: true, svgBody: "<circle r='9'/>" } as ChestTool;
    const svg = preview(tool);
    expect([...svg.children].map((e) => e.tagName.toLowerCase())).toEqual(["rect", "line", "line"]);
    expect(svg.querySelector("circle")).toBeNull();
    expect(symbolById("structural-column")!.svgBody).toContain('x="25"');
    expect(svg.querySelector("rect")!.getAttribute("x")).toBe("25");
  });

  it.each<[string, TemplateTool, string, Record<string, string | null>]>([
    ["a wide rectangle clamps to 6", template("rect", { strokeColor: "#111111", strokeWidth: 20 }), "rect", { "stroke-width": "9", stroke: "#111111" }],
    ["a hairline oval clamps to 1", template("oval", { strokeColor: "#111111", strokeWidth: 0.2 }), "ellipse", { "stroke-width": "1.5", rx: "32" }],
    ["an approved oval takes the review colour and fill", template("oval", { strokeColor: "#111111" }, "approved"), "ellipse", { stroke: "#0e9f6e", fill: "rgba(14,159,110,0.16)" }],
    ["a dashed cloud", template("cloud", { strokeColor: "#7C3AED", strokeWidth: 2, dashPattern: [4, 3] }), "path", { "stroke-dasharray": "4 3", "stroke-width": "2.8" }],
    ["a highlight without fill", template("highlight", { strokeColor: "#EAB308" }), "rect", { fill: "rgba(234,179,8,0.32)", width: "72" }],
    ["an area", template("area", { strokeColor: "#2563EB" }), "rect", { fill: "rgba(37,99,235,0.22)", width: "64" }],
    ["a text in its font colour", template("text", { fontColor: "#DC2626" }), "text", { fill: "#DC2626", "font-size": "46" }],
    ["a count", template("count", { strokeColor: "#7C3AED" }), "circle", { fill: "#7C3AED", r: "22" }],
  ])("%s", (_case, tool, tag, attributes) => {
    const shape = preview(tool).querySelector(tag)!;
    for (const [name, value] of Object.entries(attributes)) expect([name, shape.getAttribute(name) ?? shape.closest("g")?.getAttribute(name)]).toEqual([name, value]);
  });
});

describe("approval panel", () => {
  const line3 = () => ApprovalLine.createLine("도면 승인", [{ role: "작성", assignee: "김" }, { role: "검토", assignee: "이" }, { role: "승인", assignee: "박" }]);

  it("asks for a reason before rejecting and shows the rejection with it", () => {
    const onChange = vi.fn();
    const { rerender } = render(<ApprovalPanel line={line3()} onChange={onChange} selectionCount={0} />);
    expect(screen.getByText("현재 결재 차례: 작성 · 김")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "반려" }));
    const submit = screen.getByRole("button", { name: "반려 확정" }) as HTMLButtonElement;
    fireEvent.change(screen.getByPlaceholderText("반려 사유를 입력하세요 (필수)"), { target: { value: "   " } });
    expect(submit.disabled).toBe(true);
    fireEvent.change(screen.getByPlaceholderText("반려 사유를 입력하세요 (필수)"), { target: { value: "치수 누락" } });
    fireEvent.click(submit);
    const rejected = onChange.mock.calls[0]![0];
    expect(rejected.finalStatus).toBe("rejected");
    rerender(<ApprovalPanel line={rejected} onChange={onChange} selectionCount={0} />);
    expect(screen.getByRole("status").textContent).toBe("작성 김 반려사유: 치수 누락");
    expect(screen.getAllByText("—")).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "초기화" }));
    expect(onChange.mock.calls[1]![0].steps.map((s: { status: string }) => s.status)).toEqual(["pending", "pending", "pending"]);
  });
});

describe("library panels in the editor", () => {
  const view = (): ToolChestView => ({
    builtinSets: BUILTIN_SETS,
    symbolGroups: SYMBOL_GROUPS,
    recent: [],
    myTools: [],
    activeToolId: null,
    useTool: vi.fn(),
    useHotkey: vi.fn(),
    addMyTool: vi.fn(),
    removeMyTool: vi.fn(),
    renameMyTool: vi.fn(),
  });
  const approveAll = () => {
    for (let i = 0; i < 3; i++) fireEvent.click(screen.getByRole("button", { name: "승인" }));
  };

  it.each([
    ["an owner", "owner", "approved", undefined],
    ["an editor without approval rights", "editor", undefined, "검토"],
  ] as const)("applies a finished line to the selection through the review command for %s", (_case, role, stored, status) => {
    const h = commandHarness({ role, selection: new Set(["ann_1700000000000_r1"]) });
    h.load(rect({ id: "ann_1700000000000_r1", author: "me" }));
    render(<LibraryPanels openPanels={new Set(["approval"])} closePanel={vi.fn()} chest={view()} commands={h.commands} selection={h.s.selection} />);
    expect(screen.getByText("도면 승인")).toBeTruthy();
    expect(screen.getByText("현재 결재 차례: 작성 · 김민준")).toBeTruthy();
    approveAll();
    expect(screen.getByText("최종 승인 완료")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "선택 마크업 승인 처리 (1)" }));
    expect(h.store.getById("ann_1700000000000_r1")!.reviewStatus).toBe(stored);
    if (status) expect(h.last()).toContain(status);
  });

  it("offers nothing to apply without a selection", () => {
    const h = commandHarness();
    render(<LibraryPanels openPanels={new Set(["approval"])} closePanel={vi.fn()} chest={view()} commands={h.commands} selection={new Set()} />);
    approveAll();
    expect(screen.getByText("먼저 도면에서 마크업을 선택하세요.")).toBeTruthy();
  });
});

describe("title block panel", () => {
  it("passes the whole block on every edit and shows the errors, then the valid line and the rows", () => {
    const onChange = vi.fn();
    const block = defaultTitleBlock();
    const { rerender } = render(<TitleBlockPanel meta={block} onChange={onChange} />);
    expect(within(screen.getByRole("alert")).getAllByRole("listitem")).toHaveLength(4);
    fireEvent.change(screen.getByPlaceholderText("예: A-101"), { target: { value: "A-101" } });
    expect(onChange).toHaveBeenCalledWith({ ...block, drawingNumber: "A-101" });
    fireEvent.change(screen.getByRole("combobox", { name: "분야" }), { target: { value: "civil" } });
    expect(onChange).toHaveBeenLastCalledWith({ ...block, discipline: "civil" });
    const full = { ...block, projectName: "신축", drawingNumber: "A-101", drawingTitle: "평면도", drawnBy: "김", discipline: "civil" as const };
    rerender(<TitleBlockPanel meta={full} onChange={onChange} />);
    expect(screen.getByRole("status").textContent).toBe("필수 항목이 모두 입력되었습니다.");
    expect(screen.getByText("토목", { selector: "dd" })).toBeTruthy();
  });
});
