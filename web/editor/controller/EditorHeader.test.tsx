import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { canOpenFiles } from "./DrawingEditorCore";
import { EditorHeader } from "./EditorHeader";

const noop = () => {};
const header = (props: Parameters<typeof EditorHeader>[0]["props"], readOnly = true) =>
  render(
    <EditorHeader
      props={props}
      localMode={false}
      readOnly={readOnly}
      ready
      canOpen={canOpenFiles(props)}
      canUndo={false}
      canRedo={false}
      savingNow={false}
      helpOpen={false}
      onOpen={noop}
      onAdd={noop}
      onUndo={noop}
      onRedo={noop}
      onSave={noop}
      onToggleHelp={noop}
      onExitLocal={noop}
    />,
  );

describe("editor header", () => {
  it.each([
    [undefined, "과거 버전 · 읽기 전용"],
    ["offline", "오프라인 · 읽기 전용"],
    ["share", "공유 보기 · 읽기 전용"],
  ] as const)("read-only reason %s shows its badge and no save", (readOnlyReason, badge) => {
    header({ readOnly: true, readOnlyReason });
    expect(screen.getByText(badge)).toBeTruthy();
    expect(screen.queryByText("저장")).toBeNull();
  });

  it("offers Open and Add only when the editor holds local files", () => {
    const persist = async () => undefined;
    expect([{}, { onPersistMarkups: persist }, { onLoadMarkups: async () => [] }, { onSaveToSheet: persist }, { readOnly: true }].map(canOpenFiles)).toEqual([
      true,
      false,
      false,
      false,
      false,
    ]);
    header({}, false);
    expect(screen.getByText("PDF 열기")).toBeTruthy();
    expect(screen.getByText("PDF 추가")).toBeTruthy();
  });
});
