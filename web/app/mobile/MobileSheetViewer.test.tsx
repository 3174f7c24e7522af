import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../../core/feedback/confirm";
import type { DrawingEditorProps } from "../../editor/contract";
import type { ProjectView, SheetView } from "../../projects/service";
import { dictionaryFor } from "../../text/dictionary";

const fake = vi.hoisted(() => ({ props: null as DrawingEditorProps | null }));

vi.mock("../../markups/offline/pinStore", () => ({ getOfflinePinStore: async () => null }));
vi.mock("../../projects/service", async (original) => ({
  ...(await original<typeof import("../../projects/service")>()),
  downloadSheetFile: async () => new File([new Uint8Array([37, 80, 68, 70])], "A-101.pdf", { type: "application/pdf" }),
  listSheetVersions: async () => [],
}));
vi.mock("../../editor/use-editor-module", () => ({
  useEditorModule: () => ({
    kind: "ready",
    module: {
      default: (props: DrawingEditorProps) => {
        fake.props = props;
        return (
          <button type="button" onClick={props.onBackToProject}>
            {props.backToProjectLabel}
          </button>
        );
      },
    },
  }),
}));

const { MobileSheetViewer } = await import("./MobileSheetViewer");

afterEach(cleanup);

const d = dictionaryFor("ko");
const user = { id: "u1", name: "김", email: "k@example.com" };
const project = { id: "p1", name: "현장", myRole: "editor", members: [], sheets: [] } as unknown as ProjectView;
const sheet = { id: "s1", name: "평면도", fileType: "pdf", sheetNo: null } as unknown as SheetView;

function viewer(online: boolean, onClose: () => void) {
  return (
    <ConfirmProvider>
      <MobileSheetViewer user={user} project={project} sheet={sheet} online={online} onClose={onClose} />
    </ConfirmProvider>
  );
}

describe("closing the phone's viewer", () => {
  it("opened online, closes at once; gone offline since, asks first and keeps the viewer on cancel", async () => {
    const onClose = vi.fn();
    const shown = render(viewer(true, onClose));
    const back = await screen.findByRole("button", { name: d.mobile.common.list });
    expect(fake.props).toMatchObject({ readOnly: false, online: true, issuesCtx: { projectId: "p1", sheetId: "s1" }, rfiCtx: { projectId: "p1" } });
    expect(fake.props).not.toHaveProperty("onPublishMarkups");
    expect(fake.props).not.toHaveProperty("onPersistOfflineMarkups");
    fireEvent.click(back);
    expect(onClose).toHaveBeenCalledTimes(1);

    shown.rerender(viewer(false, onClose));
    fireEvent.click(screen.getByRole("button", { name: d.mobile.common.list }));
    await screen.findByText(d.mobile.offline.discardTitle);
    fireEvent.click(screen.getByRole("button", { name: d.mobile.offline.discardCancel }));
    await waitFor(() => expect(screen.queryByText(d.mobile.offline.discardTitle)).toBeNull());
    expect(onClose).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByRole("button", { name: d.mobile.common.list }));
    fireEvent.click(await screen.findByRole("button", { name: d.mobile.offline.discardConfirm }));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(2));
  });
});
