// The rounds home's model: round cards with their counts and next step, the floor sheets of
// a round and the five steps of the round view.
import { floorCodeList, floorLabelKo, parseFloorCodes } from "../projects/floors";
import { formatLocalDate } from "../core/local-date";
import { sheetsOfSurveyRound, unpinnedForFloors, type RoundKey, type SurveyEntryCounts, type SurveyRound, type SurveySheetLinks } from "./rounds";

export interface RoundCard {
  key: RoundKey;
  name: string | null;
  startedOn: string;
  sheets: number;
  damages: number;
  reports: number;
}

interface SheetLike {
  id: string;
  name: string;
  floor: string | null;
}

const FLOOR_ORDER = floorCodeList(60);

/** The round's sheets that name floors, by their first floor then name; the rest are references. */
export function floorSheetsOf<S extends SheetLike>(sheets: readonly S[], round: RoundKey, links: SurveySheetLinks): { floors: S[]; references: S[] } {
  const own = sheetsOfSurveyRound(sheets, round, links);
  const floors = own.filter((s) => parseFloorCodes(s.floor).length > 0);
  const position = (s: S) => FLOOR_ORDER.indexOf(parseFloorCodes(s.floor)[0]!);
  floors.sort((a, b) => position(a) - position(b) || a.name.localeCompare(b.name, "ko"));
  return { floors, references: own.filter((s) => !floors.includes(s)) };
}

export const reportRound = (data: Record<string, unknown>): RoundKey => (typeof data.surveyId === "string" ? data.surveyId : null);

export function roundCards<S extends SheetLike>(
  rounds: readonly SurveyRound[],
  legacy: boolean,
  sheets: readonly S[],
  links: SurveySheetLinks,
  damages: ReadonlyMap<RoundKey, number>,
  reports: readonly { data: Record<string, unknown> }[],
): RoundCard[] {
  const card = (key: RoundKey, name: string | null, startedOn: string): RoundCard => ({
    key,
    name,
    startedOn,
    sheets: floorSheetsOf(sheets, key, links).floors.length,
    damages: damages.get(key) ?? 0,
    reports: reports.filter((r) => reportRound(r.data) === key).length,
  });
  const started = (r: SurveyRound) => (r.created_at ? formatLocalDate(new Date(r.created_at)) : r.started_on);
  const cards = [...rounds].reverse().map((r) => card(r.id, r.name, started(r)));
  const legacyCard = card(null, null, "");
  if (legacy || legacyCard.sheets > 0 || legacyCard.damages > 0) cards.push(legacyCard);
  return cards;
}

export type StepKey = "upload" | "split" | "measure" | "report" | "save";
export const STEP_KEYS: readonly StepKey[] = ["upload", "split", "measure", "report", "save"];

export function cardNextStep(card: RoundCard): StepKey | null {
  if (card.sheets === 0) return "upload";
  if (card.damages === 0) return "measure";
  if (card.reports === 0) return "report";
  return null;
}

export interface RoundSteps {
  done: Record<StepKey, boolean>;
  current: StepKey | null;
  measured: number;
  floorSheets: number;
}

/** The floor names of a sheet, as survey areas start with them. */
export const sheetFloorNames = (sheet: SheetLike) => parseFloorCodes(sheet.floor).map(floorLabelKo);

export function sheetDamages(sheet: SheetLike, counts: SurveyEntryCounts): { pinned: number; unpinned: number } {
  return { pinned: counts.bySheet.get(sheet.id) ?? 0, unpinned: unpinnedForFloors(counts, sheetFloorNames(sheet)) };
}

export function roundSteps(floorSheets: readonly SheetLike[], counts: SurveyEntryCounts, reports: number): RoundSteps {
  const measured = floorSheets.filter((s) => {
    const d = sheetDamages(s, counts);
    return d.pinned + d.unpinned > 0;
  }).length;
  const has = floorSheets.length > 0;
  const done: Record<StepKey, boolean> = { upload: has, split: has, measure: has && measured === floorSheets.length, report: reports > 0, save: reports > 0 };
  return { done, current: STEP_KEYS.find((k) => !done[k]) ?? null, measured, floorSheets: floorSheets.length };
}

export const REPORT_INTENT_KEY = "nv.reportIntent";
export function storeReportIntent(intent: { projectId: string; openId: string } | { projectId: string; create: "template" }): void {
  try {
    sessionStorage.setItem(REPORT_INTENT_KEY, JSON.stringify(intent));
  } catch {
    // Without session storage the report tab simply opens at its list.
  }
}
