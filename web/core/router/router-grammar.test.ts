import { beforeEach, describe, expect, it } from "vitest";
import { historyStep, initialRouteState, projectRouteStatus } from "./initial-route";
import { addressWithoutInvite, pendingInvite, readInviteToken, readSharePin } from "./invite-link";
import { appPathFor, parseAppPath, type AppRoute } from "./paths";
import { readShellNav, SHELL_NAV_KEY, writeShellNav } from "./shell-nav";

const P = "0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0";
const S = "AB12CD34-0000-4000-8000-00000000BEEF";
const user = { id: "u1", name: "Kim", email: "k@x.kr" };

describe("path grammar", () => {
  it.each<[string, AppRoute | null]>([
    [`/projects/${P}/sheets/${S}`, { route: "editor", curId: P, sheetId: S }],
    [`/projects/${P}/sheets/${S}///`, { route: "editor", curId: P, sheetId: S }],
    [`/projects/${P}/members`, { route: "project", curId: P, tab: "members" }],
    [`/projects/${P}/`, { route: "project", curId: P }],
    [`/projects/${P}/nonsense`, null],
    [`/projects/${P}/sheets/not-a-uuid`, null],
    ["/projects/42", null],
    ["/editor", { route: "editor" }],
    ["/profile", { route: "profile" }],
    ["/profile/account", { route: "profile", profileSection: "account" }],
    ["/profile/org/", { route: "profile", profileSection: "org" }],
    ["/profile/billing", null],
    ["/inbox", { route: "inbox" }],
    ["/admin/", { route: "admin" }],
    ["/", null],
    ["", null],
    ["/invite/abc", null],
  ])("%s parses", (path, route) => expect(parseAppPath(path)).toEqual(route));

  it.each<[AppRoute, string]>([
    [{ route: "dashboard" }, "/"],
    [{ route: "auth" }, "/"],
    [{ route: "profile", profileSection: "account" }, "/profile"],
    [{ route: "profile", profileSection: "org" }, "/profile/org"],
    [{ route: "catalog" }, "/catalog"],
    [{ route: "project", curId: P, tab: "sheets" }, `/projects/${P}/sheets`],
    [{ route: "project", curId: null }, "/"],
    [{ route: "editor", curId: P, sheetId: S }, `/projects/${P}/sheets/${S}`],
    [{ route: "editor", curId: P }, `/projects/${P}`],
    [{ route: "editor" }, "/editor"],
  ])("%j prints %s", (route, path) => expect(appPathFor(route)).toBe(path));

  it("round-trips every parsed route", () => {
    for (const path of [`/projects/${P}/rfi`, `/projects/${P}/sheets/${S}`, "/profile/notifications", "/templates"])
      expect(appPathFor(parseAppPath(path)!)).toBe(path);
  });
});

describe("initial route", () => {
  it("sends a deep link without a cached user to sign-in and remembers it", () => {
    const s = initialRouteState(parseAppPath(`/projects/${P}/sheets/${S}`), {}, null, true);
    expect(s).toMatchObject({ route: "auth", curId: P, pendingSheetId: S, replaceHistory: true });
    expect(s.deepLink).toEqual({ curId: P, sheetId: S, tab: undefined });
  });

  it("opens a sheet link's project first when the user is cached", () => {
    const s = initialRouteState(parseAppPath(`/projects/${P}/sheets/${S}`), {}, user, true);
    expect(s).toMatchObject({ route: "project", pendingSheetId: S, deepLink: null, tab: "overview" });
  });

  it.each<[string, object, boolean, string, string | null]>([
    ["stored editor with a project", { route: "editor", curId: P }, true, "project", P],
    ["stored editor alone", { route: "editor" }, true, "dashboard", null],
    ["stored auth", { route: "auth" }, true, "dashboard", null],
    ["stored inbox", { route: "inbox" }, true, "inbox", null],
    ["no user, stored project", { route: "project", curId: P }, false, "auth", P],
    ["no user, stored editor", { route: "editor" }, false, "editor", null],
  ])("without a path: %s", (_name, nav, signedIn, route, curId) => {
    const s = initialRouteState(null, nav, signedIn ? user : null, true);
    expect([s.route, s.curId, s.replaceHistory]).toEqual([route, curId, false]);
  });

  it("takes the stored tab only when it is a tab, and never restores the update mode", () => {
    expect(initialRouteState(null, { tab: "members", authMode: "signup" }, user, true)).toMatchObject({ tab: "members", authMode: "signup" });
    expect(initialRouteState(null, { tab: "bogus", authMode: "update" }, user, false)).toMatchObject({ tab: "sheets", authMode: "login" });
  });
});

describe("history sync", () => {
  const at = { pathname: "/profile/account", search: "?x=1", hash: "#h" };
  it("replaces with query and fragment once, then pushes bare paths", () => {
    expect(historyStep("/profile", at, true)).toEqual({ kind: "replace", url: "/profile?x=1#h" });
    expect(historyStep("/inbox", at, false)).toEqual({ kind: "push", url: "/inbox" });
    expect(historyStep("/profile/account", at, true)).toEqual({ kind: "none" });
  });
});

describe("project route status", () => {
  const base = { route: "project" as const, curId: P, projectIds: [] as string[], loaded: true, busy: false, error: "" };
  it.each<[object, string]>([
    [{ route: "dashboard" }, "elsewhere"],
    [{ curId: null }, "elsewhere"],
    [{ projectIds: [P] }, "project"],
    [{ loaded: false }, "pending"],
    [{ busy: true, error: "x" }, "pending"],
    [{ error: "boom" }, "failed"],
    [{}, "missing"],
  ])("%j → %s", (patch, status) => expect(projectRouteStatus({ ...base, ...patch })).toBe(status));
});

describe("invitation and share links", () => {
  it.each<[string, string | null, string]>([
    [`https://x.kr/invite/${P}?token=tok1&sheet=${S}`, "tok1", "/"],
    ["https://x.kr/invite/tok2", "tok2", "/"],
    [`https://x.kr/invite/${P}`, null, "/"],
    ["https://x.kr/invite/", null, "/"],
    ["https://x.kr/projects?token=t3&keep=1#f", "t3", "/projects?keep=1#f"],
  ])("%s", (href, token, rest) => {
    const url = new URL(href);
    expect(readInviteToken(url)).toBe(token);
    expect(addressWithoutInvite(url)).toBe(rest);
  });

  it.each<[string, object | null]>([
    ["?pin=0,10.5,-3", { page: 0, x: 10.5, y: -3 }],
    ["?pin=1.5,1,1", null],
    ["?pin=-1,1,1", null],
    ["?pin=1,2", null],
    ["?pin=1,,2", null],
    ["?pin=1,2,3,4", null],
    ["?pin=1,NaN,2", null],
    ["", null],
  ])("pin %s", (search, pin) => expect(readSharePin(search)).toEqual(pin));

  beforeEach(() => localStorage.clear());
  it("keeps and forgets the pending invitation; an empty value removes a key", () => {
    pendingInvite.store("tok", S);
    expect([pendingInvite.token(), pendingInvite.sheet()]).toEqual(["tok", S]);
    pendingInvite.store("tok", "");
    expect(localStorage.getItem("norvane.pendingInviteSheet")).toBeNull();
    pendingInvite.forgetToken();
    expect(pendingInvite.token()).toBeNull();
  });

  it("merges navigation patches and reads garbage as empty", () => {
    writeShellNav({ route: "project", curId: P });
    writeShellNav({ tab: "sheets" });
    expect(readShellNav()).toEqual({ route: "project", curId: P, tab: "sheets" });
    localStorage.setItem(SHELL_NAV_KEY, "[1,2]");
    expect(readShellNav()).toEqual({});
  });
});
