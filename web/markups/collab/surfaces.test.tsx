import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LangContext } from "../../text/lang";
import { EDITOR_ROLE_FLAGS } from "../roleFlags";
import { CollaborationPanel } from "./CollaborationPanel";
import { ParticipantPile } from "./ParticipantPile";
import { avatarInitials, pileOrder } from "./participants";
import type { Participant } from "./session";
import { ShareInviteDialog, type ShareInviteDialogProps } from "./ShareInviteDialog";

const person = (n: number, fields: Partial<Participant> = {}): Participant => ({
  userId: `u${n}`, name: `User ${n}`, role: "editor", color: "#123456", online: true, lastActiveAt: n, ...fields,
});
const wrap = (node: ReactNode, lang: "ko" | "en" = "en") => <LangContext.Provider value={{ lang, setLang: () => {} }}>{node}</LangContext.Provider>;

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("avatar initials", () => {
  it.each([
    ["kim minsu", "KM"],
    ["  alice  ", "A"],
    ["   ", "?"],
    ["", "?"],
    ["김 민수 박", "김민"],
    ["𝒜lpha beta", "𝒜B"],
    ["éa ßb", "ÉSS"],
  ])("%j → %s", (name, initials) => {
    expect(avatarInitials(name)).toBe(initials);
  });
});

describe("participant pile", () => {
  it("orders the local user first, then by last activity, ties by name, offline left out", () => {
    const list = [person(1, { lastActiveAt: 5, name: "Bo" }), person(2, { lastActiveAt: 5, name: "Al" }), person(3, { lastActiveAt: 9 }), person(4, { online: false }), person(5, { lastActiveAt: 0 })];
    expect(pileOrder(list, "u5").map((p) => p.userId)).toEqual(["u5", "u3", "u2", "u1"]);
  });

  it("shows 5 of 8 avatars and +3; any click shows all", () => {
    const onShowAll = vi.fn();
    render(wrap(<ParticipantPile participants={Array.from({ length: 8 }, (_, i) => person(i + 1))} localUserId="u2" onShowAll={onShowAll} />));
    const group = screen.getByRole("group", { name: "Participants 8" });
    const buttons = within(group).getAllByRole("button");
    expect(buttons.map((b) => b.textContent)).toEqual(["U2", "U8", "U7", "U6", "U5", "+3"]);
    expect(buttons[0]!.title).toBe("User 2 (you) · Editor");
    fireEvent.click(buttons[5]!);
    fireEvent.click(buttons[1]!);
    expect(onShowAll).toHaveBeenCalledTimes(2);
  });

  it("shows nothing when nobody is online and at least one avatar for a max below 1", () => {
    const { container, rerender } = render(wrap(<ParticipantPile participants={[person(1, { online: false })]} localUserId="u1" onShowAll={() => {}} />));
    expect(container.textContent).toBe("");
    rerender(wrap(<ParticipantPile participants={[person(1), person(2)]} localUserId="u1" max={0} onShowAll={() => {}} />));
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["U1", "+1"]);
  });
});

describe("collaboration panel", () => {
  it("lists participants, the role's permissions and the audit log newest first in Korean", () => {
    const at = (h: number, m: number) => new Date(2026, 0, 1, h, m).getTime();
    render(
      wrap(
        <CollaborationPanel
          available
          active
          participants={[person(1, { role: "reviewer" }), person(2, { online: false })]}
          auditLog={[
            { id: "a", timestamp: at(9, 5), userId: "u1", userName: "User 1", action: "session.join" },
            { id: "b", timestamp: at(10, 30), userId: "u2", userName: "User 2", action: "annotation.add", detail: "사각형 추가" },
          ]}
          localUserId="u1"
          permission={EDITOR_ROLE_FLAGS.reviewer}
        />,
        "ko",
      ),
    );
    expect(screen.getByText(/실시간 연결됨/)).toBeTruthy();
    expect(screen.getByText("참여자 (2)")).toBeTruthy();
    expect(screen.getByText("검토자")).toBeTruthy();
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual(["User 2: 사각형 추가10:30", "User 1: 세션 참여09:05"]);
    expect([...document.querySelectorAll("[data-on]")].map((el) => `${el.textContent}:${el.getAttribute("data-on")}`)).toEqual([
      "✕ 편집:false",
      "✓ 코멘트:true",
      "✓ 승인:true",
      "✕ 관리:false",
    ]);
  });

  it("explains an unavailable session", () => {
    render(wrap(<CollaborationPanel available={false} active={false} participants={[]} auditLog={[]} localUserId={null} permission={EDITOR_ROLE_FLAGS.viewer} />));
    expect(screen.getByText("The live session is not available")).toBeTruthy();
  });
});

describe("share dialog", () => {
  const writeText = vi.fn(async (_text: string) => {});
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });

  function renderDialog(overrides: Partial<ShareInviteDialogProps> = {}) {
    const props: ShareInviteDialogProps = {
      open: true, onClose: vi.fn(), canInvite: true, onInvite: vi.fn(async () => "tok+/="), participants: [person(1), person(2, { online: false }), person(3)],
      members: [{ id: "u1", status: "active" }, { id: "u2", status: "invited", invitationId: "inv 2" }, { id: "u3", status: "invited" }],
      localUserId: "u1", projectId: "p/1", sheetId: "s 1", ...overrides,
    };
    render(wrap(<ShareInviteDialog {...props} />));
    return props;
  }
  const address = () => screen.getByPlaceholderText("E-mail address to invite") as HTMLInputElement;

  it("invites with the role and shows the link on the web origin, encoded; the form resets", async () => {
    const props = renderDialog();
    fireEvent.change(address(), { target: { value: "  lee@example.com " } });
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "reviewer" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Send invitation" })));
    expect(props.onInvite).toHaveBeenCalledWith("lee@example.com", "reviewer");
    expect(screen.getByText("Invitation sent to lee@example.com")).toBeTruthy();
    const link = screen.getByLabelText("Invitation link") as HTMLInputElement;
    expect(link.value).toBe("http://127.0.0.1:8080/invite/p%2F1?token=tok%2B%2F%3D&sheet=s%201");
    expect(address().value).toBe("");
    expect((screen.getByRole("combobox") as HTMLSelectElement).value).toBe("editor");
  });

  it("shows no link when no token comes back, and keeps the input after a failure", async () => {
    renderDialog({ onInvite: vi.fn(async () => null) });
    fireEvent.change(address(), { target: { value: "a@b.c" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Send invitation" })));
    expect(screen.getByText("Invitation sent to a@b.c")).toBeTruthy();
    expect(screen.queryByLabelText("Invitation link")).toBeNull();
    cleanup();
    renderDialog({ onInvite: vi.fn(async () => Promise.reject(new Error("already a member"))) });
    fireEvent.change(address(), { target: { value: "x@y.z" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Send invitation" })));
    expect(screen.getByRole("alert").textContent).toBe("already a member");
    expect(address().value).toBe("x@y.z");
  });

  it("re-invites a pending member with a fresh token, marks the row copied for 2 s; no button without an invitation", async () => {
    vi.useFakeTimers();
    const onReissueLink = vi.fn(async () => "fresh");
    renderDialog({ onReissueLink });
    const rows = [...document.querySelectorAll("[data-user]")].map((row) => row.getAttribute("data-user"));
    expect(rows).toEqual(["u1", "u3", "u2"]);
    const pending = document.querySelector('[data-user="u2"]') as HTMLElement;
    expect(within(pending).getByText("Invited")).toBeTruthy();
    expect(within(document.querySelector('[data-user="u3"]') as HTMLElement).queryByRole("button")).toBeNull();
    await act(async () => fireEvent.click(within(pending).getByRole("button", { name: "Copy invitation link" })));
    expect(onReissueLink).toHaveBeenCalledWith("inv 2");
    expect(writeText).toHaveBeenLastCalledWith("http://127.0.0.1:8080/invite/p%2F1?token=fresh&sheet=s%201");
    expect(within(pending).getByRole("button").textContent).toBe("Copied");
    act(() => vi.advanceTimersByTime(2000));
    expect(within(pending).getByRole("button").textContent).toBe("Copy invitation link");
  });

  it("shows only the notice without the manage permission", () => {
    renderDialog({ canInvite: false, onReissueLink: vi.fn() });
    expect(screen.getByText("Only project managers can invite people.")).toBeTruthy();
    expect(screen.queryByPlaceholderText("E-mail address to invite")).toBeNull();
    expect(screen.queryByRole("button", { name: "Copy invitation link" })).toBeNull();
  });
});
