// What the drawing-sets tab shows: every filter combined, sorted by code numerically.
import { floorChips, floorMatches } from "../floors";

export interface FilterableSheet {
  id: string;
  code?: string | null;
  name: string;
  set?: string | null;
  sheetNo?: string | null;
  discipline?: string | null;
  floor?: string | null;
  zone?: string | null;
  versionSetId?: string | null;
}

export interface SheetFilter {
  set: string | null;
  versionSetId: string | null;
  tagId: string | null;
  discipline: string | null;
  floor: string | null;
  zone: string | null;
  favoritesOnly: boolean;
  search: string;
}

export const NO_SHEET_FILTER: SheetFilter = {
  set: null, versionSetId: null, tagId: null, discipline: null, floor: null, zone: null, favoritesOnly: false, search: "",
};

export interface FilterContext {
  favorites: ReadonlySet<string>;
  /** Tag ids per sheet id. */
  tagsOf?: (sheetId: string) => readonly string[];
}

/** A drawing's favourite key: its sheet number, else its id. */
export function favoriteKey(sheet: Pick<FilterableSheet, "id" | "sheetNo">): string {
  return sheet.sheetNo || sheet.id;
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

export function compareSheets(a: FilterableSheet, b: FilterableSheet): number {
  return collator.compare(a.code || a.name, b.code || b.name);
}

export function filterSheets<S extends FilterableSheet>(sheets: readonly S[], f: SheetFilter, ctx: FilterContext): S[] {
  const needle = f.search.trim().toLowerCase();
  return sheets
    .filter((s) => {
      if (f.set !== null && s.set !== f.set) return false;
      if (f.versionSetId !== null && s.versionSetId !== f.versionSetId) return false;
      if (f.tagId !== null && !(ctx.tagsOf?.(s.id) ?? []).includes(f.tagId)) return false;
      if (f.discipline !== null && (s.discipline?.trim() ?? "") !== f.discipline) return false;
      if (f.floor !== null && !floorMatches(s.floor, f.floor)) return false;
      if (f.zone !== null && (s.zone?.trim() ?? "") !== f.zone) return false;
      if (f.favoritesOnly && !ctx.favorites.has(favoriteKey(s))) return false;
      if (needle === "") return true;
      const hay = [s.code, s.name, s.set, s.discipline, s.floor, s.zone].filter(Boolean).join(" ").toLowerCase();
      return hay.includes(needle);
    })
    .sort(compareSheets);
}

function distinctTexts(values: ReadonlyArray<string | null | undefined>): string[] {
  const set = new Set<string>();
  for (const v of values) if (v?.trim()) set.add(v.trim());
  return [...set].sort((a, b) => a.localeCompare(b, "ko"));
}

export function sheetChipValues(sheets: readonly FilterableSheet[]): { disciplines: string[]; floors: string[]; zones: string[] } {
  return {
    disciplines: distinctTexts(sheets.map((s) => s.discipline)),
    floors: floorChips(sheets.map((s) => s.floor)),
    zones: distinctTexts(sheets.map((s) => s.zone)),
  };
}
