// One instruction of a package fill and the photo it may carry.
import type { SectionTable } from "../sections/types";
import type { OfficeFormat } from "./profile";

export interface FillPhoto {
  bytes: Uint8Array;
  format: "png" | "jpeg";
  width: number;
  height: number;
}

export interface FillItem {
  anchor: string;
  value?: string;
  table?: SectionTable;
  /** Aligned with the table's rows. */
  photos?: (FillPhoto | null)[];
  /** Cuts the section out, with its heading. */
  remove?: boolean;
  headingText?: string;
  /** A label item: replaces even a value that is there. */
  overwrite?: boolean;
}

/** An item made ready for one part: collapsed texts, its lines and where its photos start. */
export interface PreparedItem {
  index: number;
  anchor: string;
  heading: string;
  lines: string[];
  table?: SectionTable;
  overwrite: boolean;
  remove: boolean;
  photoBase: number;
  hasPhoto: (row: number) => boolean;
  done: boolean;
}

export interface PartContext {
  doc: Document;
  root: Element;
  format: OfficeFormat;
  /** De-numbered known section titles. */
  titles: Set<string>;
  items: PreparedItem[];
  runDonor: () => Element | null;
  /** HWPX border fill with a slash, striking out empty photo cells. */
  slashFill: string | null;
}

export const PHOTO_MARK = "nv-photo";
