// The explicit save (Ctrl+S, the save buttons), queued with the autosaves.
import type { Markup } from "../../markups/markup";
import { imageMimeForFileType, imageToPdf } from "../../markups/pdf/images";
import { markedPdfName } from "../../markups/pdf/markedName";
import type { Dictionary } from "../../text/dictionary";
import type { DrawingEditorProps } from "../contract";
import { autosaveTarget, explicitSaveRoute, type SaveScheduler } from "./saveScheduler";
import type { PlatformKind } from "../../core/platform/detect";

// The editor opens any image the browser decodes; these reach the PDF writer re-encoded.
const OTHER_IMAGE_TYPES: Readonly<Record<string, string>> = { jpeg: "image/jpeg", gif: "image/gif", bmp: "image/bmp" };

/** The image type of a drawing opened as an image, by its name; nothing for a PDF. */
function imageTypeOf(name: string): string | undefined {
  const extension = name.split(".").pop()!.toLowerCase();
  return imageMimeForFileType(extension) ?? OTHER_IMAGE_TYPES[extension];
}

/** Drawings the editor opened as images: their save wraps the image into a page first. */
export function isImageDrawing(name: string): boolean {
  return imageTypeOf(name) !== undefined;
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
  const mime = imageTypeOf(fileName);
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
