// Floor codes of Korean buildings: B1–B5, 1F–60F, RF and PH, read from free floor texts.

export const MAX_BASEMENT = 5;
export const MAX_ABOVE = 60;

export function isFloorCode(code: string): boolean {
  const basement = /^B([1-9])$/.exec(code);
  if (basement) return Number(basement[1]) <= MAX_BASEMENT;
  const above = /^([1-9]\d?)F$/.exec(code);
  if (above) return Number(above[1]) <= MAX_ABOVE;
  return code === "RF" || code === "PH";
}

export function floorSortKey(code: string): number {
  if (code === "RF") return 1000;
  if (code === "PH") return 1001;
  const basement = /^B(\d+)$/.exec(code);
  if (basement) return -Number(basement[1]);
  const above = /^(\d+)F$/.exec(code);
  return above ? Number(above[1]) : 2000;
}

const ROOF = new Set(["지붕", "지붕층", "옥상", "ROOF"]);
const PENTHOUSE = new Set(["옥탑", "옥탑층", "옥탑지붕", "PENTHOUSE"]);

function codeOr(code: string): string | null {
  return isFloorCode(code) ? code : null;
}

function parseFloorToken(token: string): string | null {
  const t = token.replace(/\s+/g, "").toUpperCase();
  if (t === "") return null;
  if (isFloorCode(t)) return t;
  const basement = /^지하(\d{1,2})층?$/.exec(t);
  if (basement) return codeOr(`B${Number(basement[1])}`);
  const above = /^(?:지상)?(\d{1,2})층$/.exec(t);
  if (above) return codeOr(`${Number(above[1])}F`);
  if (ROOF.has(t)) return "RF";
  if (PENTHOUSE.has(t)) return "PH";
  return null;
}

export function normalizeFloorCodes(codes: readonly string[]): string[] {
  return [...new Set(codes.filter(isFloorCode))].sort((a, b) => floorSortKey(a) - floorSortKey(b));
}

export function parseFloorCodes(text: string | null | undefined): string[] {
  if (!text) return [];
  const codes = text.split(/[,，·/\s]+/).map(parseFloorToken).filter((c): c is string => c !== null);
  return normalizeFloorCodes(codes);
}

export function formatFloorCodes(codes: readonly string[]): string | null {
  const normal = normalizeFloorCodes(codes);
  return normal.length > 0 ? normal.join(",") : null;
}

/** The floor chips of a drawing list: the codes in floor order, then other texts sorted. */
export function floorChips(floorTexts: ReadonlyArray<string | null | undefined>): string[] {
  const codes: string[] = [];
  const others = new Set<string>();
  for (const raw of floorTexts) {
    const text = raw?.trim();
    if (!text) continue;
    const parsed = parseFloorCodes(text);
    if (parsed.length > 0) codes.push(...parsed);
    else others.add(text);
  }
  return [...normalizeFloorCodes(codes), ...[...others].sort((a, b) => a.localeCompare(b, "ko"))];
}

export function floorMatches(floorText: string | null | undefined, chip: string): boolean {
  const text = floorText?.trim() ?? "";
  return text === chip || (isFloorCode(chip) && parseFloorCodes(text).includes(chip));
}

export function floorLabelKo(code: string): string {
  const basement = /^B(\d+)$/.exec(code);
  if (basement && isFloorCode(code)) return `지하 ${basement[1]}층`;
  const above = /^(\d+)F$/.exec(code);
  if (above && isFloorCode(code)) return `지상 ${above[1]}층`;
  if (code === "RF") return "지붕층";
  if (code === "PH") return "옥탑층";
  return code;
}

export function floorLabelEn(code: string): string {
  if (code === "RF") return "Roof";
  if (code === "PH") return "Penthouse";
  return code;
}

/** "B5" down to "B1", "1F" up to the highest floor (1..60), then "RF" and "PH". */
export function floorCodeList(highestFloor = 10, basements = MAX_BASEMENT): string[] {
  const top = Math.min(MAX_ABOVE, Math.max(1, Math.floor(highestFloor)));
  const depth = Math.min(MAX_BASEMENT, Math.max(0, Math.floor(basements)));
  const below = Array.from({ length: depth }, (_, i) => `B${depth - i}`);
  const above = Array.from({ length: top }, (_, i) => `${i + 1}F`);
  return [...below, ...above, "RF", "PH"];
}
