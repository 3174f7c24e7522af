import type { Markup, Point } from "../../markups/markup";

/** The vertices of one page's markups, sorted by x so a query reads only a narrow band. */
export interface VertexIndex {
  xs: Float64Array;
  ys: Float64Array;
  /** Position in markup-then-point order: a tie goes to the later vertex. */
  order: Int32Array;
  owner: Int32Array;
  ids: string[];
}

export function markupVertices(markup: Markup): readonly Point[] {
  if (markup.status === "rejected") return [];
  const points = markup.geometry?.points ?? [];
  switch (markup.geometry?.type) {
    case "rect":
    case "ellipse":
    case "polygon":
    case "line":
      return points;
    case "point":
      return points.slice(0, 1);
    default:
      return [];
  }
}

const cache = new WeakMap<readonly Markup[], VertexIndex>();

/** Built once per markup list: the canvas hands the same array until the store or the page changes. */
export function vertexIndexOf(markups: readonly Markup[]): VertexIndex {
  const cached = cache.get(markups);
  if (cached) return cached;
  const raw: { x: number; y: number; owner: number }[] = [];
  markups.forEach((markup, owner) => {
    for (const p of markupVertices(markup)) if (Number.isFinite(p.x) && Number.isFinite(p.y)) raw.push({ x: p.x, y: p.y, owner });
  });
  const sorted = raw.map((_, i) => i).sort((a, b) => raw[a]!.x - raw[b]!.x);
  const index: VertexIndex = {
    xs: new Float64Array(sorted.length),
    ys: new Float64Array(sorted.length),
    order: new Int32Array(sorted.length),
    owner: new Int32Array(sorted.length),
    ids: markups.map((m) => m.id),
  };
  sorted.forEach((from, to) => {
    const v = raw[from]!;
    index.xs[to] = v.x;
    index.ys[to] = v.y;
    index.order[to] = from;
    index.owner[to] = v.owner;
  });
  cache.set(markups, index);
  return index;
}

function lowerBound(xs: Float64Array, value: number): number {
  let lo = 0;
  let hi = xs.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (xs[mid]! < value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The vertex nearest to the screen point within radius screen px (a later vertex wins a tie),
 * as a screen point. The transform is screen = page × zoom + pan, so a page-unit band
 * narrows the candidates and each candidate is then measured on screen exactly.
 */
export function nearestVertex(
  index: VertexIndex,
  screen: Point,
  pdfToScreen: (p: Point) => Point,
  screenToPdf: (p: Point) => Point,
  radius: number,
  excludeId?: string,
): Point | null {
  if (index.xs.length === 0) return null;
  const page = screenToPdf(screen);
  const unit = screenToPdf({ x: screen.x + radius, y: screen.y + radius });
  const reach = Math.max(Math.abs(unit.x - page.x), Math.abs(unit.y - page.y)) * 1.0001 + 1e-9;
  const limit = radius * radius;
  let best: Point | null = null;
  let bestDistance = Infinity;
  let bestOrder = -1;
  for (let i = lowerBound(index.xs, page.x - reach); i < index.xs.length && index.xs[i]! <= page.x + reach; i++) {
    const y = index.ys[i]!;
    if (y < page.y - reach || y > page.y + reach) continue;
    if (excludeId !== undefined && index.ids[index.owner[i]!] === excludeId) continue;
    const s = pdfToScreen({ x: index.xs[i]!, y });
    const d = (s.x - screen.x) ** 2 + (s.y - screen.y) ** 2;
    if (d > limit) continue;
    const order = index.order[i]!;
    if (d < bestDistance || (d === bestDistance && order > bestOrder)) {
      best = s;
      bestDistance = d;
      bestOrder = order;
    }
  }
  return best;
}
