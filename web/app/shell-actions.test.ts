import { PDFDocument } from "pdf-lib";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ProjectView } from "../projects/service";

vi.mock("../projects/service", async (original) => {
  const real = await original<typeof import("../projects/service")>();
  return { ...real, uploadSheetVersion: vi.fn(), setMemberRole: vi.fn(), createInvitation: vi.fn(), downloadSheetFile: vi.fn(), deleteSheet: vi.fn() };
});
const svc = await import("../projects/service");
const { createShellActions, matchSheetNumber } = await import("./shell-actions");

const t = (key: string) => key;
const base = (): ProjectView => ({
  id: "p1", name: "P", site: "", client: "", code: "", color: "#0e9f6e", myRole: "owner", updated: "", updatedEn: "",
  favorite: false, folderId: null, orgId: null, lat: null, lng: null, projectType: null, coverUrl: null, sets: ["A"], sheets: [],
  members: [{ id: "u2", name: "Lee", email: "l@x.kr", org: "", role: "viewer", status: "active", initial: "L", color: "#000" }],
});

function harness(client: object | null) {
  let projects = [base()];
  const calls: string[] = [];
  const deps = {
    client: client as never,
    t,
    user: () => ({ id: "u1", name: "Kim", email: "k@x.kr" }),
    projects: () => projects,
    setProjects: (update: (list: ProjectView[]) => ProjectView[]) => (projects = update(projects)),
    setFolders: vi.fn(),
    setBusy: vi.fn(),
    setError: vi.fn((text: string) => calls.push(`error:${text}`)),
    setProgress: vi.fn(),
    reload: vi.fn(async () => void calls.push("reload")),
    reloadFolders: vi.fn(async () => undefined),
    openProject: vi.fn(),
    goDashboard: vi.fn(),
  };
  return { actions: createShellActions(deps), deps, calls, projects: () => projects };
}

const pdf = (name: string) => new File(["%PDF"], name, { type: "application/pdf" });

beforeEach(() => vi.clearAllMocks());

describe("shell actions with a backend", () => {
  it("uploads files in turn with their position, and still reloads when file 2 of 3 fails", async () => {
    const h = harness({});
    vi.mocked(svc.uploadSheetVersion).mockImplementation(async (_c, _p, file, _o, progress) => {
      progress?.(50);
      if (file.name === "b.pdf") throw new Error("scan refused");
      return {} as never;
    });
    await h.actions.upload("p1", [pdf("a.pdf"), pdf("b.pdf"), pdf("c.pdf")], "A", { matchExisting: true, carryForward: true });
    expect(vi.mocked(h.deps.setProgress).mock.calls.map(([p]) => p && `${p.fileName} ${p.fileIdx}/${p.totalFiles} ${p.pct}`)).toEqual([
      "a.pdf 1/3 0", "a.pdf 1/3 50", "b.pdf 2/3 0", "b.pdf 2/3 50", null,
    ]);
    expect(vi.mocked(svc.uploadSheetVersion).mock.calls.map(([, , f, o]) => [f.name, o?.sheetNo])).toEqual([["a.pdf", "a"], ["b.pdf", "b"]]);
    expect(h.calls).toEqual(["error:", "reload", "error:scan refused"]);
  });

  it("undoes a refused role change by reloading, then shows the refusal", async () => {
    const h = harness({});
    vi.mocked(svc.setMemberRole).mockRejectedValue(new Error("permission denied"));
    await h.actions.changeRole("p1", "u2", "editor");
    expect(h.calls).toEqual(["reload", "error:sh_err_role"]);
  });

  it("merges the readable drawings and names the ones left out; with fewer than two readable it uploads nothing", async () => {
    const h = harness({});
    const sheet = (id: string) => ({ id, name: id, fileType: "pdf" }) as never;
    h.deps.setProjects((list) => list.map((p) => ({ ...p, sheets: [sheet("s1"), sheet("s2"), sheet("s3")] })));
    const onePage = await PDFDocument.create();
    onePage.addPage();
    const bytes = await onePage.save();
    vi.mocked(svc.downloadSheetFile).mockImplementation(async (_c, s) => new File([s.id === "s2" ? "not a pdf" : (bytes as BlobPart)], "x.pdf", { type: "application/pdf" }));
    vi.mocked(svc.uploadSheetVersion).mockResolvedValue({} as never);
    await h.actions.merge("p1", ["s1", "s2", "s3"], "Set", "A");
    expect(svc.uploadSheetVersion).toHaveBeenCalledTimes(1);
    expect(h.calls.at(-1)).toBe("error:sh_merge_unreadable");
    vi.mocked(svc.uploadSheetVersion).mockClear();
    await expect(h.actions.merge("p1", ["s1", "s2"], "Set", "A")).rejects.toThrow("sh_merge_unreadable");
    expect(svc.uploadSheetVersion).not.toHaveBeenCalled();
  });

  it("deletes drawings in turn, counts the refusals and reloads once after the last", async () => {
    const h = harness({});
    const sheet = (id: string) => ({ id, name: id }) as never;
    vi.mocked(svc.deleteSheet).mockImplementation(async (_c, _p, s) => {
      if ((s as { id: string }).id === "s2") throw new Error("ERR_SHEET_LOCKED");
    });
    expect(await h.actions.deleteSheets("p1", [sheet("s1"), sheet("s2"), sheet("s3")])).toEqual({ deleted: 2, locked: 1, blocked: 0 });
    expect(svc.deleteSheet).toHaveBeenCalledTimes(3);
    expect(h.calls).toEqual(["reload"]);
  });

  it("reports whether a project's settings were saved", async () => {
    const h = harness({ from: () => ({ update: () => ({ eq: async () => ({ error: { message: "permission denied" } }) }) }) });
    expect(await h.actions.saveProject("p1", { name: "N" } as never)).toBe(false);
    expect(await harness(null).actions.saveProject("p1", { name: "N" } as never)).toBe(true);
  });

  it("hands back the token of a new invitation", async () => {
    const h = harness({});
    vi.mocked(svc.createInvitation).mockResolvedValue({ id: "i1", token: "tok" } as never);
    expect(await h.actions.invite("p1", "n@x.kr", "viewer")).toBe("tok");
  });
});

describe("shell actions without a backend (demonstration workspace)", () => {
  it("creates, uploads into, invites to and edits projects in memory", async () => {
    const h = harness(null);
    await h.actions.createProject({ name: "New" });
    const created = h.projects()[0]!;
    expect(created).toMatchObject({ name: "New", site: "sh_site_unset", client: "sh_client_unset", code: "—", myRole: "owner", sets: ["d_uncategorized"] });
    expect(created.id).toMatch(/^p_[0-9a-z]+$/);
    expect(h.deps.openProject).toHaveBeenCalledWith(created.id, "sheets");

    await h.actions.upload("p1", [pdf("A-1.pdf"), pdf("A-2.PDF")], "B", { matchExisting: false, carryForward: true });
    const p1 = h.projects().find((p) => p.id === "p1")!;
    expect(p1.sheets.map((s) => [s.code, s.name, s.set])).toEqual([["U-1", "A-1", "B"], ["U-2", "A-2", "B"]]);
    expect(p1.sets).toEqual(["A", "B"]);

    await h.actions.invite("p1", "park@site.kr", "editor");
    await h.actions.changeRole("p1", "u2", "editor");
    const members = h.projects().find((p) => p.id === "p1")!.members;
    expect(members.map((m) => [m.name, m.org, m.role, m.status])).toEqual([["Lee", "", "editor", "active"], ["park", "site.kr", "editor", "invited"]]);
    expect(svc.uploadSheetVersion).not.toHaveBeenCalled();
  });
});

it("targets an update by the drawing base name, whatever the extension's case", () => {
  expect(["PLAN.PDF", "plan.jpg", "A-101.pdf", "notes.v2.jpeg", "x.dxf"].map(matchSheetNumber)).toEqual(["PLAN", "plan", "A-101", "notes.v2", "x.dxf"]);
});
