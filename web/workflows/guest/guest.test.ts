import { describe, expect, it } from "vitest";
import { guestErrorKind, guestViewKind, type GuestView } from "./guest-service";
import { externalLinkStatus, externalLinkUrl, type ExternalToken } from "./links";
import { guestResponseMode } from "./ExternalGuestPage";

const NOW = new Date("2026-12-16T09:00:00Z");
const link = (fields: Partial<Pick<ExternalToken, "revoked_at" | "expires_at" | "responded_at" | "used_at">>) => ({
  revoked_at: null,
  responded_at: null,
  used_at: null,
  expires_at: "2026-12-23T09:00:00Z",
  ...fields,
});

describe("guest link state", () => {
  it.each([
    ["expires exactly now", link({ expires_at: NOW.toISOString() }), "expired"],
    ["revoked and expired", link({ revoked_at: "2026-12-01T00:00:00Z", expires_at: "2026-12-02T00:00:00Z" }), "revoked"],
    ["expired after a response", link({ responded_at: "2026-12-10T00:00:00Z", expires_at: "2026-12-11T00:00:00Z" }), "expired"],
    ["responded after viewing", link({ used_at: "2026-12-10T00:00:00Z", responded_at: "2026-12-10T01:00:00Z" }), "responded"],
    ["viewed", link({ used_at: "2026-12-10T00:00:00Z" }), "viewed"],
    ["untouched", link({}), "active"],
  ] as const)("%s", (_name, row, state) => {
    expect(externalLinkStatus(row, NOW)).toBe(state);
  });

  it("builds links from the product's web origin", () => {
    expect(externalLinkUrl("abc_-1", "https://app.norvane.kr")).toBe("https://app.norvane.kr/external/abc_-1");
  });
});

describe("guest page", () => {
  it.each([
    [{ code: "size" }, "size"],
    [Object.assign(new Error("x"), { code: "denied" }), "denied"],
    [new Error("이미 사용된 링크입니다"), "already"],
    [new TypeError("Failed to fetch"), "network"],
    [new Error("something else"), "unknown"],
    ["이미 사용", "already"],
  ] as const)("error kind of %o is %s", (error, kind) => {
    expect(guestErrorKind(error)).toBe(kind);
  });

  const rfiView = (fields: Partial<GuestView> = {}, rfi: Partial<NonNullable<GuestView["rfi"]>> = {}): GuestView => ({
    project_name: "현장",
    token_scope: "respond",
    responded: false,
    rfi: { number: 1, subject: "s", status: "open", due_date: null, body: "q", answer: null, answered_at: null, ...rfi },
    ...fields,
  });

  it.each([
    ["a responded link starts with the thanks", rfiView({ responded: true }), "thanks"],
    ["a view-only link on an unanswered RFI", rfiView({ token_scope: "view" }), "viewOnly"],
    ["an RFI answered meanwhile", rfiView({}, { answer: "예", status: "answered" }), "closed"],
    ["a voided RFI", rfiView({}, { status: "void" }), "closed"],
    ["an RFI in review", rfiView({}, { status: "inReview" }), "form"],
    ["a closed submittal still takes an opinion", {
      project_name: "p", token_scope: "respond", responded: false,
      submittal: { number: 1, title: "t", status: "closed", submittal_type: "other", spec_section: null, revision: 0 },
    }, "form"],
  ] as const)("%s", (_name, view, mode) => {
    expect(guestResponseMode(view, false)).toBe(mode);
  });

  it("tells the kinds apart by their key", () => {
    expect(guestViewKind({ project_name: "", token_scope: "view", responded: false })).toBe("rfi");
    expect(guestViewKind({ ...rfiView(), issue: { number: 1, title: "", status: "open", priority: "normal", due_date: null, description: null } })).toBe("issue");
  });
});
