import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../../core/feedback/confirm";
import type { ProjectView } from "../../projects/service";
import { BallInCourtSection, DeleteSection, RecordDetailFrame, StatusStepsSection } from "./RecordDetailParts";
import { useRecordDetail, type RecordFamily } from "./useRecordDetail";

afterEach(cleanup);

const row = { id: "r1", created_by: "u2", ball_in_court: null, updated_at: "t0" };
const members = [{ id: "u1", name: "Kim", status: "active" }, { id: "u2", name: "Lee", status: "active" }];

function family() {
  const list = vi.fn(async () => []);
  return {
    children: {
      family: "rfi" as const, listComments: list, listActivity: vi.fn(async () => []), listWatchers: list, listAttachments: list,
      addComment: vi.fn(), addWatcher: vi.fn(), removeWatcher: vi.fn(), attachmentUrl: vi.fn(),
    },
    setStatus: vi.fn(async () => undefined),
    setBall: vi.fn(async () => Promise.reject(new Error("not a member of the project"))),
    upload: vi.fn(),
    remove: vi.fn(async () => undefined),
  };
}

function Drawer(props: { role: string; family: ReturnType<typeof family>; onChanged: () => Promise<void>; onClose: () => void }) {
  const record = useRecordDetail({
    record: row,
    project: { id: "p", myRole: props.role, members } as unknown as ProjectView,
    meId: "u1",
    family: props.family as unknown as RecordFamily<never, never, never, never>,
    text: {
      external: "External",
      status: { open: "Open", closed: "Closed" },
      detail: { illegalTransition: (from: string, to: string) => `${from} cannot become ${to}.`, illegalHintToClosed: "Answer first.", transitionDenied: "", conflict: "" },
    },
    normalizeStatus: (status: string) => (status === "closed" ? "closed" : "open"),
    onClose: props.onClose,
    onChanged: props.onChanged,
  });
  return (
    <RecordDetailFrame label="#1" number={1} title="Footing" statusColor="#000" statusLabel="Open" closeText="Close"
      readOnlyNote={record.canCollaborate ? null : { reason: "View only" }} error={record.error} onClose={props.onClose}>
      <BallInCourtSection record={record} text={{ unassigned: "Unassigned", detail: { ballInCourt: "Ball" } }} holder={null} />
      <StatusStepsSection record={record} heading="Status" steps={[{ to: "closed", label: "Close it" }]} expected="open" />
      <DeleteSection record={record} texts={{ delete: "Delete", deleteConfirm: "Really?" }} />
    </RecordDetailFrame>
  );
}

function open(role: string) {
  const props = { role, family: family(), onChanged: vi.fn(async () => undefined), onClose: vi.fn() };
  render(<ConfirmProvider><Drawer {...props} /></ConfirmProvider>);
  return props;
}

describe("record detail scaffold", () => {
  it("sends a step with the status on screen, then reloads the list and the children; refusals land in the error bar", async () => {
    const { family: f, onChanged } = open("editor");
    await vi.waitFor(() => expect(f.children.listActivity).toHaveBeenCalledTimes(1));
    fireEvent.click(screen.getByRole("button", { name: "Close it" }));
    await vi.waitFor(() => expect(f.children.listActivity).toHaveBeenCalledTimes(2));
    expect(f.setStatus).toHaveBeenCalledWith(null, "r1", "closed", "open");
    expect(onChanged).toHaveBeenCalledTimes(1);

    f.setStatus.mockRejectedValueOnce(new Error("허용되지 않은 상태 전이입니다 (open → closed)"));
    fireEvent.click(screen.getByRole("button", { name: "Close it" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Open cannot become Closed. Answer first.");
    fireEvent.change(screen.getByRole("combobox", { name: "Ball" }), { target: { value: "u2" } });
    await vi.waitFor(() => expect(screen.getByRole("alert").textContent).toBe("not a member of the project"));
    expect(onChanged).toHaveBeenCalledTimes(1);
  });

  it("gives a viewer the names and the read-only note, and the owner deletion after the confirmation", async () => {
    open("viewer");
    expect(screen.getByText("View only")).toBeTruthy();
    expect(screen.getByText("Unassigned")).toBeTruthy();
    expect(screen.queryByRole("combobox")).toBeNull();
    expect(screen.queryByRole("button", { name: "Delete" })).toBeNull();
    cleanup();

    const { family: f, onChanged, onClose } = open("owner");
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    const confirmation = await screen.findByRole("dialog", { name: "Delete" });
    fireEvent.click(within(confirmation).getByRole("button", { name: "Delete" }));
    await vi.waitFor(() => expect(onChanged).toHaveBeenCalled());
    expect(f.remove).toHaveBeenCalledWith(null, "r1");
    expect(onClose).toHaveBeenCalled();
  });
});
