import { beforeEach, describe, expect, it } from "vitest";
import { ApiError } from "../core/diag/api-error";
import { deleteInTurn, scaleText } from "./sheets/bulk-delete";
import { dashboardSections, dashboardSubtitle, filterProjects, sortProjects, type DashboardProject } from "./dashboard/dashboard-model";
import { floorChips, floorMatches, formatFloorCodes, parseFloorCodes } from "./floors";
import { favoriteKey, filterSheets, NO_SHEET_FILTER, sheetChipValues, type FilterableSheet } from "./sheets/sheet-filters";
import { readFavorites, toggleFavorite } from "./sheets/favorites";
import { admitFiles, sizeInKb } from "./sheets/upload-admission";

const project = (id: string, patch: Partial<DashboardProject> = {}): DashboardProject => ({
  id, name: id, site: "", client: "", code: "", myRole: "owner", favorite: false, folderId: null, orgId: null, ...patch,
});

describe("dashboard list", () => {
  const list = [
    project("하늘", { site: "판교", myRole: "viewer", favorite: true }),
    project("가람", { client: "Acme", myRole: "editor" }),
    project("나래", { code: "PG-7" }),
  ];

  it.each<[string, "all" | "owner" | "member" | "fav", string[]]>([
    ["", "all", ["하늘", "가람", "나래"]],
    ["acme", "all", ["가람"]],
    ["나래pg", "all", ["나래"]],
    ["pg-7", "owner", ["나래"]],
    ["", "member", ["하늘", "가람"]],
    ["", "fav", ["하늘"]],
  ])("search %j with chip %s", (search, chip, ids) => expect(filterProjects(list, search, chip).map((p) => p.id)).toEqual(ids));

  it("sorts by Korean name and by role, and keeps recency as given", () => {
    expect(sortProjects(list, "name").map((p) => p.id)).toEqual(["가람", "나래", "하늘"]);
    expect(sortProjects(list, "role").map((p) => p.myRole)).toEqual(["owner", "editor", "viewer"]);
    expect(sortProjects(list, "recent")).toEqual(list);
  });

  it("puts organisation projects in their section even with a folder; the folder then keeps quiet", () => {
    const shown = [
      project("a", { orgId: "o1", folderId: "f1" }),
      project("b", { folderId: "f2" }),
      project("c", { folderId: "gone" }),
      project("d"),
    ];
    const s = dashboardSections(shown, [{ id: "o1", name: "Org" }, { id: "o2", name: "Empty" }], [{ id: "f1", name: "F1" }, { id: "f2", name: "F2" }], "all");
    expect(s.orgs.map((o) => [o.org.id, o.projects.map((p) => p.id)])).toEqual([["o1", ["a"]]]);
    expect(s.folders!.map((f) => [f.folder.id, f.projects.map((p) => p.id), f.heldElsewhere])).toEqual([
      ["f1", [], true],
      ["f2", ["b"], false],
    ]);
    expect(s.personal.map((p) => p.id)).toEqual(["c", "d"]);
    const member = dashboardSections(shown, [], [{ id: "f1", name: "F1" }], "member");
    expect([member.folders, member.personal.length]).toEqual([null, 4]);
  });

  it("writes the heading's subtitle in both languages", () => {
    expect(dashboardSubtitle("ko", "김하늘", 1200)).toBe("김하늘님, 참여 중인 프로젝트 1,200개");
    expect(dashboardSubtitle("en", "Kim", 1)).toBe("Kim, 1 project you're in");
    expect(dashboardSubtitle("en", "Kim", 2)).toBe("Kim, 2 projects you're in");
  });
});

describe("floor vocabulary", () => {
  it.each<[string, string[]]>([
    ["지하2층, 1층·2F/지붕", ["B2", "1F", "2F", "RF"]],
    ["지하01층 지하 1층", ["B1", "1F"]],
    ["지상3층 옥탑", ["3F", "PH"]],
    ["B6 61F 0F 지하6층", []],
    ["b1 rf roof penthouse", ["B1", "RF", "PH"]],
    ["A동", []],
  ])("%s", (text, codes) => expect(parseFloorCodes(text)).toEqual(codes));

  it("builds chips with codes first, other texts after, and matches both", () => {
    expect(floorChips(["2F", "B1,1F", "A동", " ", null, "가동"])).toEqual(["B1", "1F", "2F", "가동", "A동"]);
    expect(floorMatches("B1,1F", "1F")).toBe(true);
    expect(floorMatches(" A동 ", "A동")).toBe(true);
    expect(floorMatches("A동", "1F")).toBe(false);
    expect(formatFloorCodes(["2F", "B1", "2F", "X"])).toBe("B1,2F");
    expect(formatFloorCodes([])).toBeNull();
  });
});

describe("drawing sets", () => {
  const sheet = (id: string, patch: Partial<FilterableSheet> = {}): FilterableSheet => ({ id, name: id, ...patch });
  const sheets = [
    sheet("s10", { code: "A-10", set: "건축", floor: "1F", discipline: "건축" }),
    sheet("s2", { code: "a-2", set: "건축", floor: "지하1층", sheetNo: "A-2" }),
    sheet("s3", { name: "배치도", set: "토목", zone: "북측", floor: "A동" }),
  ];

  it("sorts numerically ignoring case and combines filters", () => {
    expect(filterSheets(sheets, NO_SHEET_FILTER, { favorites: new Set() }).map((s) => s.id)).toEqual(["s2", "s10", "s3"]);
    const by = (patch: object, favorites: string[] = []) =>
      filterSheets(sheets, { ...NO_SHEET_FILTER, ...patch }, { favorites: new Set(favorites) }).map((s) => s.id);
    expect(by({ set: "건축", floor: "B1" })).toEqual(["s2"]);
    expect(by({ floor: "A동" })).toEqual(["s3"]);
    expect(by({ search: "북측" })).toEqual(["s3"]);
    expect(by({ favoritesOnly: true }, ["A-2", "s3"])).toEqual(["s2", "s3"]);
    expect(sheetChipValues(sheets).floors).toEqual(["B1", "1F", "A동"]);
  });

  beforeEach(() => localStorage.clear());
  it("keeps favourites per user and project, by sheet number else id", () => {
    expect(favoriteKey(sheets[1]!)).toBe("A-2");
    toggleFavorite("u1", "p1", "A-2");
    toggleFavorite(null, "p1", "s3");
    expect([...readFavorites("u1", "p1")]).toEqual(["A-2"]);
    expect(localStorage.getItem("nv:favSheets:anon:p1")).toBe('["s3"]');
    expect([...toggleFavorite("u1", "p1", "A-2")]).toEqual([]);
    localStorage.setItem("nv:favSheets:u1:p2", "{bad");
    expect(readFavorites("u1", "p2").size).toBe(0);
  });

  it("admits drawing files once and nothing else", () => {
    const f = (name: string, type = "", size = 10) => ({ name, type, size });
    const kept = admitFiles([f("a.pdf", "application/pdf")], [f("a.pdf", "application/pdf"), f("notes.txt", "text/plain"), f("B.DXF"), f("x.bin", "image/webp"), f("a.pdf", "application/pdf", 11)]);
    expect(kept.map((k) => [k.name, k.size])).toEqual([["a.pdf", 10], ["B.DXF", 10], ["x.bin", 10], ["a.pdf", 11]]);
    expect([sizeInKb(1536), sizeInKb(100)]).toEqual(["2 KB", "0 KB"]);
  });
});

describe("bulk delete and scale text", () => {
  it("counts a lock refusal by its code and any other refusal as blocked", async () => {
    const outcome = await deleteInTurn(["ok", "locked", "linked"], async (id) => {
      if (id === "locked") throw new ApiError("sheetDeleteLocked");
      if (id === "linked") throw new ApiError("sheetDeleteBlockedByDeps", undefined, { deps: "이슈 2건" });
    });
    expect(outcome).toEqual({ deleted: 1, locked: 1, blocked: 1 });
  });

  it("shows one scale, the first with a mark when pages differ, or unset", () => {
    const cal = (pdfPointsPerMm: number) => ({ pdfPointsPerMm, method: "auto", calibratedAt: new Date(0), referencePoints: 0, referenceKnownMm: 0 });
    const per100 = 1 / (100 * 0.3528);
    expect(scaleText({}, "미설정", " 외")).toBe("미설정");
    expect(scaleText({ 0: cal(per100), 1: cal(per100) }, "미설정", " 외")).toBe("1:100");
    expect(scaleText({ 0: cal(per100), 1: cal(per100 * 2) }, "미설정", " 외")).toBe("1:100 외");
  });
});
