// Names the tool chest shows, and its search over every tool it offers.
import type { Lang } from "../../text/language";
import { FLAT_DICTIONARY } from "../../text/flat";
import type { ChestTool } from "../store/toolChest";
import type { TemplateSet } from "./templates";

/** The flat "tc_" text of an id in the language; a missing key shows the given (English) name. */
export function chestText(lang: Lang, key: string, fallback: string): string {
  const table = FLAT_DICTIONARY[lang];
  return Object.hasOwn(table, `tc_${key}`) ? table[`tc_${key}`]! : fallback;
}

export const shownToolName = (lang: Lang, tool: ChestTool): string => chestText(lang, tool.id, tool.name);
export const shownSetName = (lang: Lang, set: TemplateSet): string => chestText(lang, set.id, set.name);
export const shownSetDescription = (lang: Lang, set: TemplateSet): string => chestText(lang, `${set.id}_desc`, set.description);

export interface ChestCatalogue {
  recent: readonly ChestTool[];
  myTools: readonly ChestTool[];
  builtinSets: readonly TemplateSet[];
  symbolTools: readonly ChestTool[];
}

/**
 * The tools whose shown name, followed by their set's shown name and description for built-in
 * tools, holds the trimmed, lower-cased query; each tool once, where it first occurs.
 */
export function searchChestTools(query: string, catalogue: ChestCatalogue, lang: Lang): ChestTool[] {
  const needle = query.trim().toLowerCase();
  if (!needle) return [];
  const setOf = new Map<string, TemplateSet>();
  for (const set of catalogue.builtinSets) for (const tool of set.tools) setOf.set(tool.id, set);
  const haystack = (tool: ChestTool): string => {
    const set = setOf.get(tool.id);
    const parts = [shownToolName(lang, tool), ...(set ? [shownSetName(lang, set), shownSetDescription(lang, set)] : [])];
    return parts.join(" ").toLowerCase();
  };
  const seen = new Set<string>();
  const hits: ChestTool[] = [];
  const all = [...catalogue.recent, ...catalogue.myTools, ...catalogue.builtinSets.flatMap((s) => s.tools), ...catalogue.symbolTools];
  for (const tool of all) {
    if (seen.has(tool.id)) continue;
    seen.add(tool.id);
    if (haystack(tool).includes(needle)) hits.push(tool);
  }
  return hits;
}
