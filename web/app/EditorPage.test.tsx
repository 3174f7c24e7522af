import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { MarkupCallbacks } from "../markups/callbacks";
import type { SheetView } from "../projects/service";
import { translatorFor } from "../text/translator";
import { EditorPage, type EditorPageProps } from "./EditorPage";
import { CLOSED_EDITOR } from "./open-sheet";

afterEach(cleanup);

const t = translatorFor("en");
const ifc = { id: "s1", name: "Tower model", fileType: "ifc" } as SheetView;

function show(state: Partial<EditorPageProps["state"]>) {
  const onBack = vi.fn();
  const callbacks = { forSheet: () => ({}) } as unknown as MarkupCallbacks;
  render(
    <EditorPage t={t} state={{ ...CLOSED_EDITOR, ...state }} user={null} online project={null} callbacks={callbacks} account={{} as EditorPageProps["account"]} onBack={onBack} onOpenRfqTab={() => undefined} onMembersChanged={() => undefined} setError={() => undefined} lang="en" onOpenNotificationTarget={() => undefined} />,
  );
  return onBack;
}

describe("the editor page never leaves the window blank", () => {
  it.each([
    ["an IFC sheet without a 3D viewer to show it says so", { ifcSheet: ifc }, t("sh_err_sheet_load")],
    ["a drawing without an editor to show it says so", { viewedSheetId: "s2" }, t("sh_err_sheet_load")],
  ])("%s, with the way back", (_case, state, text) => {
    const onBack = show(state);
    screen.getByText(text);
    fireEvent.click(screen.getByRole("button", { name: t("pj_back") }));
    expect(onBack).toHaveBeenCalledTimes(1);
  });
});
