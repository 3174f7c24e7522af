// The project, member, folder and sheet actions the router hands to the dashboard and the
// project page. With a backend each calls the projects service and reloads where a refusal
// may have undone an optimistic change; without one the demonstration workspace changes in
// memory only.
import type { SupabaseClient } from "@supabase/supabase-js";
import { ApiError, apiErrorMessage } from "../core/diag/api-error";
import { diagLog } from "../core/diag/log";
import { avatarColor } from "../core/identity/avatar-color";
import type { SessionUser } from "../core/identity/session-user";
import type { Translator } from "../text/translator";
import { carryForwardCheck, countPublishedMarkups } from "../markups/service";
import { mergeToPdf } from "../markups/pdf/images";
import * as svc from "../projects/service";
import type { ProjectFields, ProjectView, SheetFields, SheetView } from "../projects/service";
import type { CarryPreview, UploadOptions } from "../projects/page/tab-context";
import { deleteInTurn, type BulkDeleteOutcome } from "../projects/sheets/bulk-delete";
import type { ProjectTab } from "../core/router/paths";
import { linkSheetsToSurveyRound } from "../survey/rounds";

export interface UploadProgress {
  fileName: string;
  fileIdx: number;
  totalFiles: number;
  pct: number;
}

export interface ShellActionDeps {
  client: SupabaseClient | null;
  t: Translator;
  user: () => SessionUser | null;
  projects: () => readonly ProjectView[];
  setProjects: (update: (list: ProjectView[]) => ProjectView[]) => void;
  setFolders: (update: (list: svc.FolderEntry[]) => svc.FolderEntry[]) => void;
  setBusy: (busy: boolean) => void;
  setError: (error: string) => void;
  setProgress: (progress: UploadProgress | null) => void;
  reload: () => Promise<void>;
  reloadFolders: () => Promise<void>;
  openProject: (projectId: string, tab: ProjectTab) => void;
  goDashboard: () => void;
}

const message = (error: unknown): string => (error instanceof Error ? error.message : "");

/** The update-mode sheet number of a file: its drawing base name. */
export function matchSheetNumber(fileName: string): string {
  return svc.drawingBaseName(fileName);
}

function patchProject(list: ProjectView[], id: string, patch: (p: ProjectView) => ProjectView): ProjectView[] {
  return list.map((p) => (p.id === id ? patch(p) : p));
}

export function createShellActions(d: ShellActionDeps) {
  const { client, t } = d;
  const backend = client !== null;
  const me = (): svc.Me => {
    const u = d.user();
    return { id: u?.id ?? "u_me", name: u?.name ?? t("sh_user_fallback"), email: u?.email ?? "" };
  };
  const justNow = (p: ProjectView): ProjectView => ({ ...p, updated: "방금", updatedEn: "just now" });
  const report = (error: unknown, fallbackKey: string) => {
    diagLog("error", "projectsApi", "요청 실패", { message: message(error) });
    d.setError(error instanceof ApiError ? apiErrorMessage(error, t) : t(fallbackKey));
  };
  /** An optimistic change: shown at once, reloaded when the backend refuses it. */
  async function optimistic(change: () => void, call: () => Promise<unknown>, fallbackKey: string, reload = d.reload): Promise<boolean> {
    change();
    if (!backend) return true;
    try {
      await call();
      return true;
    } catch (error) {
      // The reload clears the error text, so the refusal is shown after it.
      await reload();
      report(error, fallbackKey);
      return false;
    }
  }
  const project = (id: string) => d.projects().find((p) => p.id === id);

  return {
    async createProject(fields: { name: string; site?: string; client?: string; code?: string }) {
      if (!backend) {
        const u = me();
        const id = `p_${Date.now().toString(36)}`;
        const created: ProjectView = {
          id, name: fields.name, site: fields.site || t("sh_site_unset"), client: fields.client || t("sh_client_unset"),
          code: fields.code || "—", color: svc.DEFAULT_PROJECT_COLOR, myRole: "owner", updated: "방금", updatedEn: "just now",
          favorite: false, folderId: null, orgId: null, lat: null, lng: null, projectType: null, coverUrl: null,
          members: [{ id: u.id, name: u.name, email: u.email, org: "", role: "owner", status: "active", initial: u.name.charAt(0).toUpperCase() || "?", color: avatarColor(u.id) }],
          sets: [t("d_uncategorized")], sheets: [],
        };
        d.setProjects((list) => [created, ...list]);
        d.openProject(id, "sheets");
        return;
      }
      d.setBusy(true);
      d.setError("");
      try {
        const created = await svc.createProject(client, me(), { ...fields, color: svc.DEFAULT_PROJECT_COLOR });
        d.setProjects((list) => [created, ...list.filter((p) => p.id !== created.id)]);
        d.openProject(created.id, "sheets");
      } catch (error) {
        report(error, "sh_err_project_create");
      } finally {
        d.setBusy(false);
      }
    },

    async upload(projectId: string, files: readonly File[], setName: string, options: UploadOptions) {
      if (files.length === 0) return;
      if (!backend) {
        const now = Date.now();
        d.setProjects((list) =>
          patchProject(list, projectId, (p) => ({
            ...justNow(p),
            sets: p.sets.includes(setName) ? p.sets : [...p.sets, setName],
            sheets: [
              ...files.map((file, i): SheetView => ({
                id: `U${now}${i}`, code: `U-${p.sheets.length + i + 1}`, name: file.name.replace(/\.pdf$/i, ""), scale: "1:100",
                set: setName, markups: 0, ai: false, updated: "방금", opensEditor: false, storagePath: null, scanStatus: "clean",
                pageCount: 1, fileType: svc.detectFileType(file), sheetNo: null, isCurrent: true, createdAtIso: new Date(now).toISOString(),
                versionNo: 1, versionSetId: null, supersededBy: null, revision: null, calibration: {}, discipline: null, floor: null,
                zone: null, reviewStatusCounts: {}, thumbnailPath: null, lockedAt: null, lockedBy: null,
              })),
              ...p.sheets,
            ],
          })),
        );
        return;
      }
      d.setBusy(true);
      d.setError("");
      let failure = "";
      try {
        for (const [index, file] of files.entries()) {
          const progress = (pct: number) => d.setProgress({ fileName: file.name, fileIdx: index + 1, totalFiles: files.length, pct });
          progress(0);
          const sheet = await svc.uploadSheetVersion(
            client,
            projectId,
            file,
            {
              setName,
              carryForward: options.carryForward,
              sheetNo: options.matchExisting ? matchSheetNumber(file.name) : undefined,
              versionSetId: options.versionSetId ?? undefined,
              floor: options.floorByIndex?.[index] ?? undefined,
            },
            progress,
          );
          // The sheet stays uploaded when its round link fails; the user is told.
          if (options.surveyId) {
            await linkSheetsToSurveyRound(client, projectId, options.surveyId, [sheet.id]).catch((error: unknown) => {
              diagLog("error", "survey", "측정 회차에 도면을 잇지 못함", { message: message(error) });
              failure = t("fsv_link_failed");
            });
          }
        }
        d.setProjects((list) => patchProject(list, projectId, (p) => ({ ...justNow(p), sets: p.sets.includes(setName) ? p.sets : [...p.sets, setName] })));
      } catch (error) {
        diagLog("error", "projectsApi", "요청 실패", { message: message(error) });
        failure = error instanceof ApiError ? apiErrorMessage(error, t) : message(error) || t("sh_err_upload");
      } finally {
        d.setProgress(null);
        // Files uploaded before a failure are in the project: the list shows them.
        await d.reload();
        if (failure) d.setError(failure);
        d.setBusy(false);
      }
    },

    async merge(projectId: string, sheetIds: readonly string[], name: string, setName: string) {
      if (!backend || sheetIds.length < 2) return;
      const p = project(projectId);
      if (!p) throw new Error(t("sh_err_project_missing"));
      const sheets = sheetIds.map((id) => p.sheets.find((s) => s.id === id)).filter((s): s is SheetView => !!s);
      if (sheets.length < 2) throw new Error(t("sh_merge_need_two"));
      if (sheets.some((s) => svc.isCadFileType(s.fileType))) throw new Error(t("sh_merge_no_cad"));
      const parts = [];
      for (const sheet of sheets) {
        const file = await svc.downloadSheetFile(client, sheet).catch(() => null);
        if (!file) throw new Error(t("sh_merge_download_fail").replace("{name}", sheet.name));
        parts.push({ name: sheet.name, bytes: new Uint8Array(await file.arrayBuffer()), mime: file.type });
      }
      const unreadable: string[] = [];
      const merged = await mergeToPdf(parts, (partName) => unreadable.push(partName));
      const leftOut = t("sh_merge_unreadable").replace("{names}", unreadable.join(", "));
      if (parts.length - unreadable.length < 2) throw new Error(leftOut);
      const file = new File([merged as BlobPart], `${name}.pdf`, { type: "application/pdf" });
      await this.upload(projectId, [file], setName, { matchExisting: false, carryForward: false });
      if (unreadable.length > 0) d.setError(leftOut);
    },

    /** The new invitation's token, or nothing. */
    async invite(projectId: string, email: string, role: string): Promise<string | null> {
      if (!backend) {
        const [local = email, domain] = email.split("@");
        d.setProjects((list) =>
          patchProject(list, projectId, (p) => ({
            ...p,
            members: [...p.members, { id: `u_${Date.now()}`, name: local, email, org: domain || t("sh_org_external"), role, status: "invited", initial: local.charAt(0).toUpperCase() || "?", color: avatarColor(email) }],
          })),
        );
        return null;
      }
      try {
        const row = await svc.createInvitation(client, projectId, email, role);
        await d.reload();
        return row.token ?? null;
      } catch (error) {
        await d.reload();
        report(error, "sh_err_invite");
        throw error;
      }
    },

    copyInviteLink: (invitationId: string) => svc.issueInvitationLink(client, invitationId),

    changeRole(projectId: string, userId: string, role: string) {
      return optimistic(
        () => d.setProjects((list) => patchProject(list, projectId, (p) => ({ ...p, members: p.members.map((m) => (m.id === userId ? { ...m, role } : m)) }))),
        () => svc.setMemberRole(client, projectId, userId, role),
        "sh_err_role",
      );
    },

    removeMember(projectId: string, userId: string) {
      return optimistic(
        () => d.setProjects((list) => patchProject(list, projectId, (p) => ({ ...p, members: p.members.filter((m) => m.id !== userId) }))),
        () => svc.removeMember(client, projectId, userId),
        "sh_err_member_remove",
      );
    },

    revokeInvitation(projectId: string, invitationId: string) {
      return optimistic(
        () => d.setProjects((list) => patchProject(list, projectId, (p) => ({ ...p, members: p.members.filter((m) => m.id !== invitationId) }))),
        () => svc.revokeInvitation(client, invitationId),
        "sh_err_invite_cancel",
      );
    },

    transferOwnership(projectId: string, userId: string) {
      const myId = d.user()?.id;
      return optimistic(
        () =>
          d.setProjects((list) =>
            patchProject(list, projectId, (p) => ({
              ...p,
              myRole: "editor",
              members: p.members.map((m) => (m.id === userId ? { ...m, role: "owner" } : m.id === myId ? { ...m, role: "editor" } : m)),
            })),
          ),
        async () => {
          await svc.transferProjectOwnership(client, projectId, userId);
          await d.reload();
        },
        "sh_err_transfer",
      );
    },

    async leave(projectId: string) {
      if (backend) {
        try {
          await svc.leaveProject(client, projectId);
        } catch (error) {
          report(error, "sh_err_leave");
          return;
        }
      }
      d.setProjects((list) => list.filter((p) => p.id !== projectId));
      d.goDashboard();
    },

    /** True once the backend has taken the change (or there is none to ask). */
    saveProject(projectId: string, fields: ProjectFields): Promise<boolean> {
      return optimistic(
        () => d.setProjects((list) => patchProject(list, projectId, (p) => ({ ...justNow(p), ...fields }) as ProjectView)),
        () => svc.updateProject(client, projectId, fields),
        "sh_err_save",
      );
    },

    async deleteProject(projectId: string) {
      if (backend) {
        try {
          await svc.deleteProjectWithFiles(client, projectId);
        } catch (error) {
          await d.reload();
          d.setError(error instanceof ApiError ? apiErrorMessage(error, t) : message(error) || t("sh_err_delete"));
          return;
        }
      }
      d.setProjects((list) => list.filter((p) => p.id !== projectId));
      d.goDashboard();
    },

    async createFolder(name: string) {
      if (!backend) return;
      try {
        const folder = await svc.createProjectFolder(client, name);
        d.setFolders((list) => [...list, folder]);
      } catch (error) {
        report(error, "sh_err_folder_create");
      }
    },

    renameFolder(folderId: string, name: string) {
      return optimistic(
        () => d.setFolders((list) => list.map((f) => (f.id === folderId ? { ...f, name } : f))),
        () => svc.renameProjectFolder(client, folderId, name),
        "sh_err_rename",
        d.reloadFolders,
      );
    },

    deleteFolder(folderId: string) {
      return optimistic(
        () => {
          d.setFolders((list) => list.filter((f) => f.id !== folderId));
          d.setProjects((list) => list.map((p) => (p.folderId === folderId ? { ...p, folderId: null } : p)));
        },
        () => svc.deleteProjectFolder(client, folderId),
        "sh_err_folder_delete",
        async () => {
          await Promise.all([d.reloadFolders(), d.reload()]);
        },
      );
    },

    moveToFolder(projectId: string, folderId: string | null) {
      return optimistic(
        () => d.setProjects((list) => patchProject(list, projectId, (p) => ({ ...p, folderId }))),
        () => svc.moveProjectToFolder(client, projectId, folderId),
        "sh_err_folder_move",
      );
    },

    async deleteSheet(projectId: string, sheet: SheetView) {
      if (!backend) {
        d.setProjects((list) => patchProject(list, projectId, (p) => ({ ...p, sheets: p.sheets.filter((s) => s.id !== sheet.id) })));
        return;
      }
      try {
        await svc.deleteSheet(client, projectId, sheet);
      } finally {
        await d.reload();
      }
    },

    /** Deletes in turn and reloads the projects once, after the last. */
    async deleteSheets(projectId: string, sheets: readonly SheetView[]): Promise<BulkDeleteOutcome> {
      if (!backend) {
        const gone = new Set(sheets.map((s) => s.id));
        d.setProjects((list) => patchProject(list, projectId, (p) => ({ ...p, sheets: p.sheets.filter((s) => !gone.has(s.id)) })));
        return { deleted: sheets.length, locked: 0, blocked: 0 };
      }
      try {
        return await deleteInTurn(sheets, (sheet) => svc.deleteSheet(client, projectId, sheet));
      } finally {
        await d.reload();
      }
    },

    async lockSheet(projectId: string, sheet: SheetView, locked: boolean) {
      if (!backend) {
        const now = new Date().toISOString();
        const by = d.user()?.id ?? null;
        d.setProjects((list) =>
          patchProject(list, projectId, (p) => ({
            ...p,
            sheets: p.sheets.map((s) => (s.id === sheet.id ? { ...s, lockedAt: locked ? now : null, lockedBy: locked ? by : null } : s)),
          })),
        );
        return;
      }
      try {
        await svc.lockSheet(client, sheet.id, locked);
      } finally {
        await d.reload();
      }
    },

    async updateSheetMeta(projectId: string, sheetId: string, fields: SheetFields) {
      if (backend) await svc.updateSheet(client, sheetId, fields);
      d.setProjects((list) => patchProject(list, projectId, (p) => ({ ...p, sheets: p.sheets.map((s) => (s.id === sheetId ? { ...s, ...fields, code: fields.code ?? s.code } : s)) })));
    },

    listVersions: (projectId: string, sheetNo: string) => (backend ? svc.listSheetVersions(client, projectId, sheetNo) : Promise.resolve([])),
    listVersionSets: (projectId: string) => (backend ? svc.listVersionSets(client, projectId) : Promise.resolve([])),
    createVersionSet: (projectId: string, name: string, issueDate: string | null) =>
      backend ? svc.createVersionSet(client, projectId, name, issueDate ?? undefined) : Promise.resolve(null),

    async previewCarry(projectId: string, file: File, matchExisting: boolean): Promise<CarryPreview> {
      if (!backend || !matchExisting) return { count: 0 };
      try {
        const sheetNo = matchSheetNumber(file.name);
        const versions = await svc.listSheetVersions(client, projectId, sheetNo);
        const head = versions.find((v) => v.isCurrent) ?? versions[0];
        if (!head) return { count: 0 };
        const bothPdf = (head.fileType ?? "pdf") === "pdf" && svc.detectFileType(file) === "pdf" && !!head.storagePath;
        return await carryForwardCheck({
          countPublished: () => countPublishedMarkups(head.id),
          readPdfPair: bothPdf
            ? async () => {
                // A preview only reads: the head row is left as it is.
                const prev = await svc.readSheetFile(client, { name: sheetNo, storagePath: head.storagePath, fileType: "pdf" });
                if (!prev) throw new Error("previous version object unreadable");
                return { prev: new Uint8Array(await prev.arrayBuffer()), next: new Uint8Array(await file.arrayBuffer()) };
              }
            : undefined,
        });
      } catch {
        return { count: -1, readFail: true };
      }
    },
  };
}

export type ShellActions = ReturnType<typeof createShellActions>;
