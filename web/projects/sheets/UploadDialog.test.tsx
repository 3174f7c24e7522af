import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { translatorFor } from "../../text/translator";
import type { ProjectTabContext } from "../page/tab-context";
import type { ProjectView } from "../service";
import { UploadDialog } from "./UploadDialog";

const project = { id: "p1", sets: ["건축"], sheets: [] } as unknown as ProjectView;

function open(preview: ProjectTabContext["onPreviewCarry"]) {
  const onUpload = vi.fn(async () => undefined);
  const ctx = { t: translatorFor("ko"), lang: "ko", project, onUpload, onPreviewCarry: preview, onCreateVersionSet: vi.fn() } as unknown as ProjectTabContext;
  const onClose = vi.fn();
  render(<UploadDialog ctx={ctx} project={project} versionSets={[]} onVersionSetCreated={vi.fn()} onClose={onClose} />);
  const pick = (...files: File[]) => fireEvent.change(screen.getByTestId("upload-input"), { target: { files } });
  const button = () => screen.getByRole("button", { name: "업로드" }) as HTMLButtonElement;
  return { onUpload, onClose, pick, button };
}

const pdf = (name: string) => new File(["%PDF-1.7"], name, { type: "application/pdf" });

afterEach(cleanup);

describe("upload dialog", () => {
  it("lists a dropped file once and nothing that is no drawing", () => {
    const d = open(vi.fn());
    expect(d.button().disabled).toBe(true);
    d.pick(pdf("A-101.pdf"), new File(["x"], "notes.txt", { type: "text/plain" }));
    d.pick(pdf("A-101.pdf"));
    expect(screen.getAllByText("A-101.pdf")).toHaveLength(1);
    expect(screen.queryByText("notes.txt")).toBeNull();
    expect(d.button().disabled).toBe(false);
  });

  it("blocks an update whose previous markups cannot be read, until carry-forward is off", async () => {
    const preview = vi.fn(async () => ({ count: -1, readFail: true }));
    const d = open(preview);
    d.pick(pdf("PLAN.PDF"));
    fireEvent.click(screen.getByRole("radio", { name: "기존 도면의 새 버전" }));
    await screen.findByText("이전 버전의 마크업을 읽지 못했습니다");
    expect(preview).toHaveBeenCalledWith(expect.objectContaining({ name: "PLAN.PDF" }), true);
    expect(d.button().disabled).toBe(true);
    fireEvent.click(screen.getByRole("checkbox"));
    await waitFor(() => expect(d.button().disabled).toBe(false));
    fireEvent.click(d.button());
    expect(d.onUpload).toHaveBeenCalledWith("p1", [expect.objectContaining({ name: "PLAN.PDF" })], "건축", { matchExisting: true, carryForward: false, versionSetId: null });
  });

  it("shows the carry preview with a size warning", async () => {
    const d = open(vi.fn(async () => ({ count: 3, flag: "size-mismatch" })));
    d.pick(pdf("A-1.pdf"));
    fireEvent.click(screen.getByRole("radio", { name: "기존 도면의 새 버전" }));
    expect((await screen.findByRole("status")).textContent).toBe("공개 마크업 3개를 이어받습니다 · 이전 버전과 도면 크기가 달라 마크업 위치가 어긋날 수 있습니다");
    expect(d.button().disabled).toBe(false);
  });
});
