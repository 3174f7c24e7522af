import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../../core/feedback/confirm";
import { LangContext } from "../../text/lang";
import type { ProjectTag } from "../service/tags";
import { TagAssignDialog } from "./TagAssignDialog";
import { TagManagerDialog } from "./TagManagerDialog";

const service = vi.hoisted(() => ({ attachSheetTag: vi.fn(), detachSheetTag: vi.fn(), createProjectTag: vi.fn(), deleteProjectTag: vi.fn() }));
vi.mock("../service/tags", async (original) => ({ ...(await original<typeof import("../service/tags")>()), ...service }));

afterEach(cleanup);
beforeEach(() => Object.values(service).forEach((fn) => fn.mockReset()));

const tags: ProjectTag[] = [
  { id: "t1", project_id: "p", name: "1차 검토", color: "#ff0000" },
  { id: "t2", project_id: "p", name: "긴급", color: "red; background: url(x)" },
];

const inKorean = (ui: React.ReactNode) =>
  render(
    <LangContext.Provider value={{ lang: "ko", setLang: () => undefined }}>
      <ConfirmProvider>{ui}</ConfirmProvider>
    </LangContext.Provider>,
  );

const chip = (name: string) => screen.getByRole("button", { name });

describe("assigning tags to a drawing", () => {
  it("presses the chip at once, writes, and puts it back with the message when refused", async () => {
    let refuse!: (error: Error) => void;
    service.attachSheetTag.mockReturnValue(new Promise((_, reject) => (refuse = reject)));
    const onChanged = vi.fn(async () => undefined);
    inKorean(<TagAssignDialog projectId="p" sheet={{ id: "s", name: "평면도" }} tags={tags} attached={[]} canAssign onChanged={onChanged} onClose={() => undefined} />);

    fireEvent.click(chip("1차 검토"));
    expect(chip("1차 검토").getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(chip("1차 검토"));
    expect(service.attachSheetTag).toHaveBeenCalledTimes(1);
    expect(service.attachSheetTag).toHaveBeenCalledWith(null, "s", "t1", "p");

    refuse(new Error("permission denied for table sheet_tags"));
    await screen.findByText("permission denied for table sheet_tags");
    expect(chip("1차 검토").getAttribute("aria-pressed")).toBe("false");
    expect(onChanged).not.toHaveBeenCalled();
  });

  it("detaches a pressed tag and reloads; a colour that is not #rrggbb never reaches the style", async () => {
    service.detachSheetTag.mockResolvedValue(undefined);
    const onChanged = vi.fn(async () => undefined);
    inKorean(<TagAssignDialog projectId="p" sheet={{ id: "s", name: "평면도" }} tags={tags} attached={["t2"]} canAssign onChanged={onChanged} onClose={() => undefined} />);
    expect(screen.getByText("도면 태그 · 평면도")).toBeTruthy();
    const dots = [...document.querySelectorAll<HTMLElement>(".pj-dot")].map((d) => d.style.background);
    expect(dots).toEqual(["#ff0000", "#6b7280"]);

    fireEvent.click(chip("긴급"));
    await waitFor(() => expect(onChanged).toHaveBeenCalledTimes(1));
    expect(service.detachSheetTag).toHaveBeenCalledWith(null, "s", "t2");
  });

  it("shows the access notice and disabled chips without the right, the empty catalogue without tags", () => {
    const { unmount } = inKorean(<TagAssignDialog projectId="p" sheet={{ id: "s", name: "평면도" }} tags={tags} attached={[]} canAssign={false} onChanged={vi.fn()} onClose={() => undefined} />);
    expect(screen.getByRole("status").textContent).toContain("태그를 바꿀 권한이 없습니다");
    expect((chip("1차 검토") as HTMLButtonElement).disabled).toBe(true);
    unmount();
    inKorean(<TagAssignDialog projectId="p" sheet={{ id: "s", name: "평면도" }} tags={[]} attached={[]} canAssign onChanged={vi.fn()} onClose={() => undefined} />);
    expect(screen.getByText("프로젝트에 태그가 없습니다")).toBeTruthy();
  });
});

describe("the tag manager", () => {
  it("adds a trimmed tag on Enter, resets the form and gives the name its focus back", async () => {
    service.createProjectTag.mockResolvedValue({ id: "t3", project_id: "p", name: "준공", color: "#6b7280" });
    const onChanged = vi.fn(async () => undefined);
    inKorean(<TagManagerDialog projectId="p" tags={tags} canManage onChanged={onChanged} onClose={() => undefined} />);
    const add = chip("추가") as HTMLButtonElement;
    const name = screen.getByRole("textbox", { name: "이름" }) as HTMLInputElement;
    fireEvent.change(name, { target: { value: "   " } });
    expect(add.disabled).toBe(true);
    fireEvent.change(name, { target: { value: " 준공 " } });
    fireEvent.submit(name.form!);
    await waitFor(() => expect(onChanged).toHaveBeenCalled());
    expect(service.createProjectTag).toHaveBeenCalledWith(null, "p", { name: " 준공 ", color: "#6b7280" });
    expect(name.value).toBe("");
    expect(document.activeElement).toBe(name);
  });

  it("deletes only after the confirmation, and offers no form or delete without the right", async () => {
    service.deleteProjectTag.mockResolvedValue(undefined);
    const onChanged = vi.fn(async () => undefined);
    const { unmount } = inKorean(<TagManagerDialog projectId="p" tags={tags} canManage onChanged={onChanged} onClose={() => undefined} />);
    fireEvent.click(screen.getByRole("button", { name: "삭제 긴급" }));
    await screen.findByText("이 태그를 삭제할까요? 도면에서도 빠집니다.");
    expect(service.deleteProjectTag).not.toHaveBeenCalled();
    fireEvent.click(screen.getAllByRole("button", { name: "삭제" }).at(-1)!);
    await waitFor(() => expect(service.deleteProjectTag).toHaveBeenCalledWith(null, "t2"));
    unmount();

    inKorean(<TagManagerDialog projectId="p" tags={tags} canManage={false} onChanged={onChanged} onClose={() => undefined} />);
    expect(screen.getByText("태그 관리는 소유자와 편집자만 할 수 있습니다")).toBeTruthy();
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.queryByRole("button", { name: "삭제 긴급" })).toBeNull();
  });
});

describe("a tag list that could not be loaded", () => {
  it.each([
    ["manager", (onChanged: () => Promise<void>) => <TagManagerDialog projectId="p" tags={[]} canManage onChanged={onChanged} loadError="network down" onClose={() => undefined} />],
    ["assignment", (onChanged: () => Promise<void>) => <TagAssignDialog projectId="p" sheet={{ id: "s", name: "평면도" }} tags={[]} attached={[]} canAssign onChanged={onChanged} loadError="network down" onClose={() => undefined} />],
  ])("says so in the %s dialog instead of an empty list, and tries again", (_dialog, dialog) => {
    const onChanged = vi.fn(async () => undefined);
    inKorean(dialog(onChanged));
    expect(screen.getByRole("alert").textContent).toContain("태그 목록을 불러오지 못했습니다 (network down)");
    expect(screen.queryByText("아직 태그가 없습니다")).toBeNull();
    expect(screen.queryByText("프로젝트에 태그가 없습니다")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "다시 시도" }));
    expect(onChanged).toHaveBeenCalledTimes(1);
  });
});
