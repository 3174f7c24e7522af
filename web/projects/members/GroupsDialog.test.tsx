import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../../core/feedback/confirm";
import { LangContext } from "../../text/lang";
import type { MemberEntry } from "../service";
import { GroupsDialog } from "./GroupsDialog";

const service = vi.hoisted(() => ({
  listProjectGroups: vi.fn(),
  listProjectGroupMembers: vi.fn(),
  addGroupMember: vi.fn(),
  removeGroupMember: vi.fn(),
  createProjectGroup: vi.fn(),
  deleteProjectGroup: vi.fn(),
}));
vi.mock("../service/groups", async (original) => ({ ...(await original<typeof import("../service/groups")>()), ...service }));

afterEach(cleanup);

const member = (id: string, name: string, status: MemberEntry["status"] = "active") => ({ id, name, email: `${id}@site.kr`, status }) as MemberEntry;
const members = [member("u1", "김현장"), member("u2", "이설비"), member("u3", "박대기", "invited")];

function open(canManage: boolean) {
  render(
    <LangContext.Provider value={{ lang: "ko", setLang: () => undefined }}>
      <ConfirmProvider>
        <GroupsDialog projectId="p" members={members} canManage={canManage} onClose={() => undefined} />
      </ConfirmProvider>
    </LangContext.Provider>,
  );
}

describe("the member groups dialog", () => {
  it("selects the first group, lists active members only, and reloads after a refused membership", async () => {
    service.listProjectGroups.mockResolvedValue([
      { id: "g1", project_id: "p", name: "설비팀", color: "#6e56cf" },
      { id: "g2", project_id: "p", name: "구조팀", color: "#000000" },
    ]);
    service.listProjectGroupMembers.mockResolvedValue([{ group_id: "g1", user_id: "u1", project_id: "p" }]);
    service.addGroupMember.mockRejectedValue(new Error("only active members join"));
    open(true);

    await screen.findByText("설비팀 멤버");
    expect(screen.getByText("1명")).toBeTruthy();
    const boxes = screen.getAllByRole("checkbox") as HTMLInputElement[];
    expect(boxes.map((b) => b.checked)).toEqual([true, false]);
    expect(screen.queryByText("박대기")).toBeNull();

    fireEvent.click(boxes[1]!);
    expect(boxes[1]!.checked).toBe(true);
    await screen.findByText("only active members join");
    await waitFor(() => expect((screen.getAllByRole("checkbox")[1] as HTMLInputElement).checked).toBe(false));
    expect(service.addGroupMember).toHaveBeenCalledWith(null, "g1", "u2", "p");
  });

  it("shows the lists without editing controls to members who may not manage", async () => {
    service.listProjectGroups.mockResolvedValue([{ id: "g1", project_id: "p", name: "설비팀", color: "#6e56cf" }]);
    service.listProjectGroupMembers.mockResolvedValue([]);
    open(false);
    await screen.findByText("설비팀 멤버");
    expect((screen.getAllByRole("checkbox") as HTMLInputElement[]).every((b) => b.disabled)).toBe(true);
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.queryByRole("button", { name: "삭제 설비팀" })).toBeNull();
  });
});
