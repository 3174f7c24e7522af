// The explicit save (Ctrl+S, the save buttons), queued with the autosaves.
import type { Markup } from "../../markups/markup";
import { imageMimeForFileType, imageToPdf } from "../../markups/pdf/images";
import { markedPdfName } from "../../markups/pdf/markedName";
import type { Dictionary } from "../../text/dictionary";
import type { DrawingEditorProps } from "../contract";
import { autosaveTarget, explicitSaveRoute, type SaveScheduler } from "./saveScheduler";
import type { PlatformKind } from "../../core/platform/detect";

const extensionOf = (name: string): string => name.split(".").pop()!.toLowerCase();

/** Drawings the editor opened as images: their save wraps the image into a page first. */
export function isImageDrawing(name: string): boolean {
  return imageMimeForFileType(extensionOf(name)) !== undefined;
}

export interface SaveFileSource {
  fileName: string;
  bytes: Uint8Array;
}

export interface ExplicitSaveInput {
  props: Pick<DrawingEditorProps, "online" | "onLoadMarkups" | "onPersistMarkups" | "onPersistOfflineMarkups" | "onAutoShareMarkups" | "onSaveToSheet">;
  scheduler: SaveScheduler;
  /** A live session shares what the save sends, as its autosave would have. */
  sessionActive: boolean;
  /** Every markup of the active file, all authors, in paint order. */
  all: readonly Markup[];
  own: Markup[];
  loadComplete: boolean;
  file: SaveFileSource;
  serialize(pdfBytes: Uint8Array, markups: readonly Markup[]): Promise<Uint8Array>;
  adapter: { kind: PlatformKind; saveFile(name: string, bytes: Uint8Array): Promise<boolean> };
  notifyLocalMarkupsChanged?: () => void;
  dictionary: Dictionary;
}

async function bakedPdf(input: ExplicitSaveInput): Promise<Uint8Array> {
  const { fileName, bytes } = input.file;
  const mime = imageMimeForFileType(extensionOf(fileName));
  const pdf = mime ? await imageToPdf(bytes, mime) : bytes.slice();
  return input.serialize(pdf, input.all);
}

const message = (error: unknown): string => (error instanceof Error ? error.message : String(error));

/** The status text after the save; nothing when the user cancelled the save dialog. */
export function saveMarkupsNow(input: ExplicitSaveInput): Promise<string | null> {
  const { props, dictionary: d } = input;
  const status = d.status;
  if (props.onLoadMarkups && props.onPersistMarkups && !input.loadComplete) return Promise.resolve(status.syncPending);
  return input.scheduler.explicit(async (scheduler) => {
    try {
      switch (explicitSaveRoute(props)) {
        case "offline":
          await scheduler.persistOwn(props.onPersistOfflineMarkups!, input.own);
          return status.savedOffline;
        case "persist": {
          await scheduler.persistOwn(autosaveTarget(props, input.sessionActive)!, input.own);
          input.notifyLocalMarkupsChanged?.();
          const published = input.all.filter((m) => m.visibility === "published").length;
          return status.savedToProjectPub(input.own.length, published);
        }
        case "sheet":
          await props.onSaveToSheet!(await bakedPdf(input));
          return status.savedToProject(input.all.length);
        case "file": {
          const wrote = await input.adapter.saveFile(markedPdfName(input.file.fileName), await bakedPdf(input));
          return wrote ? status.savedTo(d.shell.platform[input.adapter.kind], input.all.length) : null;
        }
      }
    } catch (error) {
      return status.saveFailed(message(error));
    }
  });
}
