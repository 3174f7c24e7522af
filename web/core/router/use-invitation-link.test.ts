import { renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { pendingInvite } from "./invite-link";
import { captureInviteLink, useInvitationLink } from "./use-invitation-link";

const user = { id: "u1", name: "Kim", email: "k@x.kr" };

beforeEach(() => localStorage.clear());

describe("invitation links", () => {
  it("keeps a link's token and sheet and takes them out of the address", () => {
    window.history.replaceState(null, "", "/invite/abc?sheet=s9&keep=1");
    captureInviteLink();
    expect([pendingInvite.token(), pendingInvite.sheet(), window.location.pathname + window.location.search]).toEqual(["abc", "s9", "/?keep=1"]);
  });

  it("accepts a stored token once a user is signed in and opens its project and sheet", async () => {
    pendingInvite.store("tok", "s9");
    const onAccepted = vi.fn(async () => undefined);
    renderHook(() => useInvitationLink(user, { accept: async () => "p1", onAccepted, onRefused: vi.fn(), setBusy: vi.fn() }));
    await waitFor(() => expect(onAccepted).toHaveBeenCalledWith("p1", "s9"));
    expect([pendingInvite.token(), pendingInvite.sheet()]).toEqual([null, null]);
  });

  it("forgets a token the backend refuses (another account's link) and waits without a user", async () => {
    pendingInvite.store("tok", null);
    const accept = vi.fn(async () => Promise.reject(new Error("이 초대는 다른 계정용입니다")));
    const onRefused = vi.fn();
    const { rerender } = renderHook(({ who }) => useInvitationLink(who, { accept, onAccepted: vi.fn(), onRefused, setBusy: vi.fn() }), {
      initialProps: { who: null as typeof user | null },
    });
    expect(accept).not.toHaveBeenCalled();
    rerender({ who: user });
    await waitFor(() => expect(onRefused).toHaveBeenCalled());
    expect(pendingInvite.token()).toBeNull();
  });
});
