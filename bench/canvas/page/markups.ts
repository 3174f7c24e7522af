// 5,000 mixed markups spread over an A1 sheet: rectangles, clouds, areas, lines, arrows,
// callouts, count markers and texts, with labels where they carry one.
import type { Markup, MarkupType, Point } from "../../../web/markups/markup";
import { rectPoints, testMarkup } from "../../../web/markups/testMarkup";

const COLORS = ["#ef4444", "#2563eb", "#0e9f6e", "#f59e0b", "#8b5cf6"];

/** The kinds in the order they repeat: markup i is of kind i mod 8. */
export const MARKUP_KINDS = ["rect", "cloud", "area", "line", "arrow", "callout", "count", "text"] as const;

export function createRoomMarkups(page: { width: number; height: number }, count: number): Markup[] {
  const markups: Markup[] = [];
  for (let i = 0; i < count; i++) {
    const x = ((i * 7919) % 1000) / 1000 * (page.width - 80) + 20;
    const y = ((i * 104729) % 1000) / 1000 * (page.height - 80) + 20;
    const kind = i % MARKUP_KINDS.length;
    const strokeColor = COLORS[i % COLORS.length]!;
    const base = { id: `ann_${i}`, pageIndex: 0, style: { strokeColor, strokeWidth: 1.5 } };
    const poly = (points: Point[], type: MarkupType, label?: string) =>
      testMarkup({ ...base, type, label, geometry: { type: "polygon", points } });
    switch (kind) {
      case 0:
        markups.push(testMarkup({ ...base, type: "rect", geometry: { type: "rect", points: rectPoints(x, y, 40, 24) } }));
        break;
      case 1:
        markups.push(poly([{ x, y }, { x: x + 50, y }, { x: x + 50, y: y + 30 }, { x, y: y + 30 }], "cloud"));
        break;
      case 2:
        markups.push(poly([{ x, y }, { x: x + 40, y: y + 5 }, { x: x + 35, y: y + 35 }, { x: x - 5, y: y + 30 }], "measurement", "12.40 ㎡"));
        break;
      case 3:
        markups.push(testMarkup({ ...base, type: "line", label: "3.20 m", geometry: { type: "line", points: [{ x, y }, { x: x + 60, y: y + 10 }] } }));
        break;
      case 4:
        markups.push(testMarkup({ ...base, type: "arrow", geometry: { type: "line", points: [{ x, y }, { x: x + 40, y: y - 20 }] } }));
        break;
      case 5:
        markups.push(testMarkup({ ...base, type: "callout", label: "배관 간섭 확인 필요", geometry: { type: "polygon", points: [{ x, y }, { x: x + 20, y: y - 40 }, { x: x + 110, y: y - 12 }] } }));
        break;
      case 6:
        markups.push(testMarkup({ ...base, type: "measurement", label: `기둥 ${i}`, geometry: { type: "point", points: [{ x, y }] }, payload: { countOrdinal: i % 40 } }));
        break;
      default:
        markups.push(testMarkup({ ...base, type: "text", label: "확인", style: { ...base.style, fontSize: 12 }, geometry: { type: "point", points: [{ x, y }] } }));
    }
  }
  return markups;
}
