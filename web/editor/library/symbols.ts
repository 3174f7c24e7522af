// The building symbol library. Drawings use only line, rect and path elements, the ones
// the PDF bake draws; curves are path arcs.

export const SYMBOL_CATEGORIES = [
  { id: "door", label: "문" },
  { id: "window", label: "창호" },
  { id: "sanitary", label: "위생기구" },
  { id: "stair", label: "계단" },
  { id: "electrical", label: "전기" },
  { id: "structural", label: "구조" },
] as const;
export type SymbolCategory = (typeof SYMBOL_CATEGORIES)[number]["id"];

export interface BuildingSymbol {
  id: string;
  name: string;
  category: SymbolCategory;
  /** SVG elements in a 0..100 box, drawn with currentColor. */
  svgBody: string;
  defaultWidthMm: number;
  defaultHeightMm: number;
  ksReference: string;
}

const STROKE = 'fill="none" stroke="currentColor"';
const line = (x1: number, y1: number, x2: number, y2: number, width: number, extra = ""): string =>
  `<line x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}" ${STROKE} stroke-width="${width}"${extra}/>`;
const rect = (x: number, y: number, w: number, h: number, width: number): string =>
  `<rect x="${x}" y="${y}" width="${w}" height="${h}" ${STROKE} stroke-width="${width}"/>`;
const path = (d: string, width: number, extra = ""): string =>
  `<path d="${d}" ${STROKE} stroke-width="${width}"${extra}/>`;
const DASHED = ' stroke-dasharray="4 3"';

const ellipseD = (cx: number, cy: number, rx: number, ry: number): string =>
  `M ${cx - rx} ${cy} A ${rx} ${ry} 0 1 0 ${cx + rx} ${cy} A ${rx} ${ry} 0 1 0 ${cx - rx} ${cy} Z`;
const roundedRectD = (x: number, y: number, w: number, h: number, r: number): string =>
  `M ${x + r} ${y} L ${x + w - r} ${y} A ${r} ${r} 0 0 1 ${x + w} ${y + r} L ${x + w} ${y + h - r} ` +
  `A ${r} ${r} 0 0 1 ${x + w - r} ${y + h} L ${x + r} ${y + h} A ${r} ${r} 0 0 1 ${x} ${y + h - r} ` +
  `L ${x} ${y + r} A ${r} ${r} 0 0 1 ${x + r} ${y} Z`;

const symbol = (
  id: string,
  name: string,
  category: SymbolCategory,
  [defaultWidthMm, defaultHeightMm]: [number, number],
  ksReference: string,
  parts: string[],
): BuildingSymbol => ({ id, name, category, svgBody: parts.join(""), defaultWidthMm, defaultHeightMm, ksReference });

export const BUILDING_SYMBOLS: readonly BuildingSymbol[] = [
  symbol("door-single-swing", "외여닫이문", "door", [900, 2100], "KS F 1501", [
    line(10, 80, 20, 80, 4),
    line(80, 80, 90, 80, 4),
    line(20, 80, 20, 18, 3),
    path("M 20 18 A 62 62 0 0 1 80 80", 1.5, DASHED),
  ]),
  symbol("door-double-swing", "쌍여닫이문", "door", [1800, 2100], "KS F 1501", [
    line(6, 80, 16, 80, 4),
    line(84, 80, 94, 80, 4),
    line(16, 80, 16, 26, 3),
    line(84, 80, 84, 26, 3),
    path("M 16 26 A 34 34 0 0 1 50 80", 1.5, DASHED),
    path("M 84 26 A 34 34 0 0 0 50 80", 1.5, DASHED),
  ]),
  symbol("door-sliding", "미닫이문", "door", [1500, 2100], "KS F 1502", [
    line(6, 50, 20, 50, 4),
    line(80, 50, 94, 50, 4),
    line(20, 50, 80, 50, 1, ' stroke-dasharray="2 2"'),
    rect(20, 40, 34, 8, 3),
    rect(46, 52, 34, 8, 3),
  ]),
  symbol("window-single", "외여닫이창", "window", [1200, 1200], "KS F 3117", [
    line(0, 42, 20, 42, 3),
    line(0, 58, 20, 58, 3),
    line(80, 42, 100, 42, 3),
    line(80, 58, 100, 58, 3),
    line(20, 44, 80, 44, 1.5),
    line(20, 50, 80, 50, 1.5),
    line(20, 56, 80, 56, 1.5),
    line(20, 42, 20, 58, 2),
    line(80, 42, 80, 58, 2),
  ]),
  symbol("window-fixed", "붙박이창", "window", [1200, 1500], "KS F 3117", [
    line(0, 42, 18, 42, 3),
    line(0, 58, 18, 58, 3),
    line(82, 42, 100, 42, 3),
    line(82, 58, 100, 58, 3),
    rect(18, 42, 64, 16, 2),
    line(18, 42, 82, 58, 1.5),
    line(82, 42, 18, 58, 1.5),
  ]),
  symbol("sanitary-toilet", "양변기", "sanitary", [380, 680], "KS L 2202", [
    path(roundedRectD(28, 10, 44, 18, 3), 3),
    path(ellipseD(50, 58, 22, 30), 3),
    path(ellipseD(50, 58, 13, 20), 1.5),
    line(40, 28, 40, 34, 2),
    line(60, 28, 60, 34, 2),
  ]),
  symbol("sanitary-washbasin", "세면기", "sanitary", [600, 460], "KS L 2202", [
    path(roundedRectD(18, 24, 64, 52, 22), 3),
    path(ellipseD(50, 52, 22, 18), 1.5),
    path(ellipseD(50, 30, 3, 3), 2),
    `<path d="${ellipseD(50, 52, 2.5, 2.5)}" fill="currentColor" stroke="none"/>`,
  ]),
  symbol("stair-straight", "직선계단", "stair", [1200, 3000], "KS F 1501", [
    rect(20, 8, 60, 84, 2),
    ...[20, 32, 44, 56, 68, 80].map((y) => line(20, y, 80, y, 1.5)),
    line(50, 86, 50, 16, 2),
    path("M 44 24 L 50 14 L 56 24", 2),
    // "UP" at (58, 90), size 10, as strokes so every renderer draws it alike.
    path("M 58 83 L 58 90 L 63 90 L 63 83 M 66 90 L 66 83 L 70 83 L 70 86.5 L 66 86.5", 1.2),
  ]),
  symbol("electrical-outlet", "콘센트", "electrical", [100, 100], "KS C 8305", [
    line(6, 70, 94, 70, 3),
    path("M 28 70 A 22 22 0 0 1 72 70 Z", 3),
    line(50, 70, 50, 40, 2.5),
    line(40, 62, 40, 48, 2.5),
    line(60, 62, 60, 48, 2.5),
  ]),
  symbol("structural-column", "기둥", "structural", [500, 500], "KS F 1501", [
    rect(25, 25, 50, 50, 3),
    line(25, 25, 75, 75, 2),
    line(75, 25, 25, 75, 2),
  ]),
];

export function symbolById(id: string): BuildingSymbol | undefined {
  return BUILDING_SYMBOLS.find((s) => s.id === id);
}
