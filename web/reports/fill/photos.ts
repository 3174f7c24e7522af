// A template report's photos made ready for office files: downloaded, drawn with their focus,
// re-encoded upright as JPEG when the file is no PNG or JPEG or lies rotated, and measured;
// net maps rendered.
import type { SupabaseClient } from "@supabase/supabase-js";
import { ChunkLoadFailed } from "../../core/chunkImport";
import { normalizePhotoFocus, type PhotoFocus } from "../../markups/photoFocus";
import { DRAWINGS_BUCKET } from "../../projects/service/sheet-files";
import { exifOrientationOf } from "../../workflows/issues/exif";
import { sniffImage } from "../imageSniff";
import { redrawPhoto } from "../maps/focusedPhoto";
import type { FilledSection, NetMap, SectionPhoto } from "../sections/types";
import type { FillPhoto } from "./types";

export interface MissingNetMap {
  section: string;
  index: number;
  caption: string;
  reason: string;
}

export interface SectionPhotos {
  photos: Record<string, (FillPhoto | null)[]>;
  missingMaps: MissingNetMap[];
  mapCount: number;
}

/** Draws a net map as PNG; throws with a reason such as "download-failed" when it cannot. */
export type NetMapRenderer = (map: NetMap) => Promise<FillPhoto>;

/** One stored photo made ready for an office file, or null when it cannot be read. */
export async function loadPhoto(client: SupabaseClient, photo: Pick<SectionPhoto, "storagePath" | "focus">): Promise<FillPhoto | null> {
  try {
    const { data, error } = await client.storage.from(DRAWINGS_BUCKET).download(photo.storagePath);
    if (error || !data) return null;
    const bytes = new Uint8Array(await data.arrayBuffer());
    const focus = normalizePhotoFocus(photo.focus as Partial<PhotoFocus> | null | undefined);
    const sniffed = sniffImage(bytes);
    const asIs = sniffed && !focus ? { bytes, format: sniffed.type, width: sniffed.width, height: sniffed.height } : null;
    if (asIs && (asIs.format === "png" || exifOrientationOf(bytes) === 1)) return asIs;
    // Office readers ignore the Exif orientation; where the page cannot redraw, a sideways photo beats none.
    const upright = await redrawPhoto(bytes, focus).catch(() => null);
    return upright ? { ...upright, format: "jpeg" as const } : asIs;
  } catch {
    return null;
  }
}

/** The sections' photos by title, and the net maps that could not be drawn. */
export async function loadSectionPhotos(client: SupabaseClient, filled: readonly FilledSection[], renderNetMap?: NetMapRenderer): Promise<SectionPhotos> {
  const out: SectionPhotos = { photos: {}, missingMaps: [], mapCount: 0 };
  for (const section of filled) {
    if (section.netMaps?.length) {
      out.mapCount += section.netMaps.length;
      out.photos[section.title] = [];
      for (const [index, map] of section.netMaps.entries()) {
        try {
          if (!renderNetMap) throw Object.assign(new Error("no renderer"), { reason: "render-failed" });
          out.photos[section.title]!.push(await renderNetMap(map));
        } catch (error) {
          if (error instanceof ChunkLoadFailed) throw error;
          const reason = (error as { reason?: unknown }).reason;
          out.photos[section.title]!.push(null);
          out.missingMaps.push({ section: section.title, index, caption: map.caption || map.title, reason: typeof reason === "string" && reason ? reason : error instanceof Error ? "render-failed" : "unknown" });
        }
      }
    } else if (section.photos?.some((p) => p !== null)) {
      out.photos[section.title] = await Promise.all(section.photos.map((p) => (p ? loadPhoto(client, p) : Promise.resolve(null))));
    }
  }
  return out;
}
