// Opening a sheet in the editor: the chain id, the read-only rules and the download. Every
// open is numbered; whatever an earlier open finishes after a later one began (or after the
// editor was left) is dropped, so one sheet's file or save target never lands under another.
import type { EditorFile, FocusDrawingPin, ReadOnlyReason } from "../editor/contract";
import { OfflineUnavailableError } from "../markups/offline/pageOffline";
import type { SheetVersionEntry, SheetView } from "../projects/service";
import { mimeForFileType } from "../projects/service/file-types";
import type { OpenSheetOptions } from "../projects/page/tab-context";
import type { RouteKind } from "../core/router/paths";

export interface EditorFocus {
  issueId?: string;
  rfiId?: string;
  markupId?: string;
  drawingPin?: FocusDrawingPin;
  compareWithSheetId?: string;
}

export interface EditorState {
  file: EditorFile | null;
  /** The sheet the editor may write to: null when read-only or none is open. */
  currentSheet: SheetView | null;
  viewedSheetId: string | null;
  sheetNo: string | null;
  chainId: string | null;
  ifcSheet: SheetView | null;
  readOnly: boolean;
  readOnlyReason: ReadOnlyReason;
  opening: boolean;
  focus: EditorFocus;
}

export const CLOSED_EDITOR: EditorState = {
  file: null, currentSheet: null, viewedSheetId: null, sheetNo: null, chainId: null, ifcSheet: null,
  readOnly: false, readOnlyReason: "version", opening: false, focus: {},
};

/** The device's pinned copy of a sheet's file; complete when its markups are stored too. */
export interface StoredCopy {
  bytes: Uint8Array;
  complete: boolean;
}

export interface SheetOpenerDeps {
  backend: boolean;
  online: () => boolean;
  projectId: () => string | null;
  listSheetVersions: (projectId: string, sheetNo: string) => Promise<SheetVersionEntry[]>;
  downloadSheetFile: (sheet: SheetView) => Promise<File | null>;
  /** The pinned copy the signed-in user may open, or null. */
  storedCopy?: (sheet: SheetView) => Promise<StoredCopy | null>;
  /** Stores a download for a pinned sheet that has no file yet. */
  refreshPinnedFile?: (sheet: SheetView, file: File) => Promise<void>;
  startBackfill: (sheet: SheetView) => void;
  update: (patch: Partial<EditorState>) => void;
  setRoute: (route: RouteKind) => void;
  setError: (text: string) => void;
  errorText: (error: unknown) => string;
  setFromShell: (fromShell: boolean) => void;
}

export interface SheetOpener {
  open: (sheet: SheetView | null, options?: OpenSheetOptions) => Promise<void>;
  leave: () => void;
  /** Drops the open sheet (and any fetch still running) without moving to another page. */
  close: () => void;
  /** The next pin focus, for a chat reference into the sheet already open. */
  focusPin: (pin: { page: number; x: number; y: number }) => void;
}

export function createSheetOpener(d: SheetOpenerDeps): SheetOpener {
  let openNo = 0;
  let pinNonce = 0;
  const nextPin = (pin: { page: number; x: number; y: number }): FocusDrawingPin => ({ ...pin, nonce: ++pinNonce });

  async function fetchFile(mine: number, sheet: SheetView, readOnly: boolean) {
    const live = () => mine === openNo;
    try {
      const stored = d.storedCopy ? await d.storedCopy(sheet).catch(() => null) : null;
      if (!live()) return;
      if (stored) {
        const offlineOnly = !readOnly && !d.online() && !stored.complete;
        const lockedOut = readOnly || offlineOnly;
        d.update({ readOnly: lockedOut, readOnlyReason: offlineOnly ? "offline" : "version", currentSheet: lockedOut ? null : sheet });
        if (!lockedOut) d.startBackfill(sheet);
        const { mime, ext } = mimeForFileType(sheet.fileType);
        d.update({ file: { bytes: stored.bytes, name: `${sheet.name}.${ext}`, type: mime } });
        return;
      }
      if (!d.backend || !sheet.storagePath) {
        if (live()) d.update({ file: null, currentSheet: null, viewedSheetId: null, sheetNo: null, chainId: null, readOnly });
        return;
      }
      if (!d.online()) throw new OfflineUnavailableError();
      if (live()) d.update({ readOnly, currentSheet: readOnly ? null : sheet });
      if (!readOnly) d.startBackfill(sheet);
      const file = await d.downloadSheetFile(sheet);
      if (!live()) return;
      if (!file) throw new Error("");
      void d.refreshPinnedFile?.(sheet, file).catch(() => undefined);
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (live()) d.update({ file: { bytes, name: file.name, type: file.type } });
    } catch (error) {
      if (!live()) return;
      d.update({ file: null, currentSheet: null, viewedSheetId: null, sheetNo: null });
      d.setRoute(d.projectId() ? "project" : "dashboard");
      d.setError(d.errorText(error));
    } finally {
      if (live()) d.update({ opening: false });
    }
  }

  async function open(sheet: SheetView | null, options: OpenSheetOptions = {}) {
    const mine = ++openNo;
    d.setFromShell(true);
    const focus: EditorFocus = {
      issueId: options.focusIssueId,
      rfiId: options.focusRfiId,
      markupId: options.focusMarkupId,
      drawingPin: options.focusDrawingPin ? nextPin(options.focusDrawingPin) : undefined,
      compareWithSheetId: options.compareWithSheetId,
    };
    const readOnly = !!options.readOnly;
    if (!sheet) {
      d.update({ ...CLOSED_EDITOR, readOnly, focus });
      d.setRoute("editor");
      return;
    }
    const chainId = sheet.versionNo === 1 ? sheet.id : null;
    if (sheet.fileType === "ifc") {
      d.setError("");
      const editable = !readOnly && d.backend && d.online() && !!sheet.storagePath;
      d.update({ ...CLOSED_EDITOR, ifcSheet: sheet, viewedSheetId: sheet.id, sheetNo: sheet.sheetNo, chainId, readOnly: !editable, currentSheet: editable ? sheet : null, focus });
      d.setRoute("editor");
      return;
    }
    d.setError("");
    d.update({ ...CLOSED_EDITOR, viewedSheetId: sheet.id, sheetNo: sheet.sheetNo, chainId, readOnly, opening: true, focus });
    d.setRoute("editor");
    const projectId = d.projectId();
    if (sheet.sheetNo && projectId && d.backend && d.online()) {
      d.listSheetVersions(projectId, sheet.sheetNo).then(
        (versions) => {
          const first = versions.find((v) => v.versionNo === 1);
          if (first && mine === openNo) d.update({ chainId: first.id });
        },
        () => undefined,
      );
    }
    await fetchFile(mine, sheet, readOnly);
  }

  const close = () => {
    openNo += 1;
    d.update({ file: null, ifcSheet: null, currentSheet: null, readOnly: false, opening: false, focus: {} });
  };

  return {
    open,
    leave() {
      close();
      d.setFromShell(false);
      d.setRoute(d.projectId() ? "project" : "dashboard");
    },
    close,
    focusPin(pin) {
      d.update({ focus: { drawingPin: nextPin(pin) } });
    },
  };
}
