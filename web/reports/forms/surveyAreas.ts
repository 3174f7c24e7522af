// The exterior damage survey's small vocabulary: its inspection type, field-set key and the
// survey areas ("<floor> 수직부재" / "<floor> 바닥 수평부재") with their order.

export const EXTERIOR_SURVEY_TYPE = "외관조사";
export const CRACK_SURVEY_SET_KEY = "crack_survey";
export const DEFAULT_SURVEY_AREAS: readonly string[] = ["지하 1층 수직부재", "지상 1층 수직부재", "지붕층 바닥 수평부재", "지상 1층 바닥 수평부재"];
export const SURVEY_AREA_SUFFIX = { vertical: " 수직부재", horizontal: " 바닥 수평부재" } as const;
export const FULL_AREA_VALUE = "full_area";
export const FULL_AREA_FIELDS: readonly string[] = ["width_mm"];
export const SURVEY_SIZE_FIELDS: readonly string[] = ["width_mm", "length_mm", "depth_mm"];

export type SurveyAreaKind = keyof typeof SURVEY_AREA_SUFFIX;

export function surveyAreaName(floor: string, kind: SurveyAreaKind): string {
  return floor + SURVEY_AREA_SUFFIX[kind];
}

export function parseSurveyArea(name: string): { floor: string; kind: SurveyAreaKind } | null {
  for (const kind of ["horizontal", "vertical"] as const) {
    const suffix = SURVEY_AREA_SUFFIX[kind];
    if (name.endsWith(suffix) && name.length > suffix.length) return { floor: name.slice(0, -suffix.length), kind };
  }
  return null;
}

export function floorOrder(floor: string): number {
  const below = /^지하 ?(\d+)층$/.exec(floor);
  if (below) return -Number(below[1]);
  const above = /^지상 ?(\d+)층$/.exec(floor);
  if (above) return Number(above[1]);
  if (floor === "지붕층") return 900;
  if (floor === "옥탑층") return 901;
  return 999;
}

const collator = new Intl.Collator("ko");

export function compareSurveyAreas(a: string, b: string): number {
  const pa = parseSurveyArea(a);
  const pb = parseSurveyArea(b);
  if (pa && pb) {
    if (pa.kind !== pb.kind) return pa.kind === "vertical" ? -1 : 1;
    const byFloor = floorOrder(pa.floor) - floorOrder(pb.floor);
    if (byFloor !== 0) return byFloor;
  } else if (pa || pb) {
    return pa ? -1 : 1;
  }
  return collator.compare(a, b);
}

/** The defaults that occur, in their order, then the other names in survey order. */
export function orderSurveyAreas(names: readonly string[], defaults: readonly string[] = DEFAULT_SURVEY_AREAS): string[] {
  const present = new Set(names);
  const first = [...new Set(defaults)].filter((name) => present.has(name));
  const taken = new Set(first);
  const rest = [...present].filter((name) => !taken.has(name)).sort(compareSurveyAreas);
  return [...first, ...rest];
}
