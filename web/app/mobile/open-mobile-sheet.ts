// What the mobile viewer opens: the device's copy when there is one (read-only offline),
// else the download; online, the chain of the drawing number for its issues and RFIs.
import type { EditorFile } from "../../editor/contract";
import type { OfflinePinStore } from "../../markups/offline/pinStore";
import { mimeForFileType, type SheetVersionEntry, type SheetView } from "../../projects/service";

export type MobileOpenFailure = "ifcUnsupportedLong" | "notSavedViewer" | "noFile";

export type MobileOpen =
  | { kind: "failed"; reason: MobileOpenFailure }
  | { kind: "ready"; file: EditorFile; readOnly: boolean; chainId: string | null };

export interface MobileOpenDeps {
  store: Pick<OfflinePinStore, "getCachedPdf" | "refreshPdfIfPinned"> | null;
  download: (sheet: SheetView) => Promise<File | null>;
  listVersions: (sheetNo: string) => Promise<SheetVersionEntry[]>;
}

async function chainOf(sheet: SheetView, online: boolean, deps: MobileOpenDeps): Promise<string | null> {
  if (!online || !sheet.sheetNo) return null;
  try {
    return (await deps.listVersions(sheet.sheetNo)).find((v) => v.versionNo === 1)?.id ?? null;
  } catch {
    return null;
  }
}

export async function openMobileSheet(sheet: SheetView, online: boolean, deps: MobileOpenDeps): Promise<MobileOpen> {
  if (sheet.fileType === "ifc") return { kind: "failed", reason: "ifcUnsupportedLong" };
  const stored = await deps.store?.getCachedPdf(sheet.id).catch(() => undefined);
  let file: EditorFile;
  if (stored) {
    const { mime, ext } = mimeForFileType(sheet.fileType);
    file = { bytes: stored, name: `${sheet.name}.${ext}`, type: mime };
  } else {
    if (!online) return { kind: "failed", reason: "notSavedViewer" };
    const download = await deps.download(sheet);
    if (!download) return { kind: "failed", reason: "noFile" };
    void deps.store?.refreshPdfIfPinned(sheet, download).catch(() => undefined);
    file = { bytes: new Uint8Array(await download.arrayBuffer()), name: download.name, type: download.type };
  }
  return { kind: "ready", file, readOnly: !online, chainId: await chainOf(sheet, online, deps) };
}
