// The markup layer in square tiles of TILE_CSS_PX screen pixels over the zoomed page, keyed by
// zoom level and tile index. Pans and cursor frames copy ready tiles; an edit repaints only
// the tiles the changed markups' old and new reach touch. Tiles paint a few markups at a time
// within a frame's budget, off screen, and show once complete: meanwhile a tile's old paint
// stays, and a zoom step shows the last complete level scaled, so no frame waits for a layer.
import type { Markup } from "../../markups/markup";
import { writeExtent } from "../painter/reach";
import type { ScreenRect, ViewportState } from "./view";

export const TILE_CSS_PX = 256;

/** A tile's side in device pixels: a whole number, so tiles land on whole pixels. */
export const tileSide = (ratio: number): number => Math.max(1, Math.round(TILE_CSS_PX * ratio));
/** Main-thread time a frame may spend painting tiles that something stands in for. */
export const TILE_BUDGET_MS = 6;

type Size = { width: number; height: number };
/**
 * Paints the markups for `view` (transform: CSS px at the device ratio), at least inside
 * `area`, a part each step.
 */
export type TilePaint = (ctx: CanvasRenderingContext2D, view: ViewportState, area: ScreenRect) => Iterator<void>;
/** The tile columns and rows [first, last] a frame shows. */
type Range = { i0: number; i1: number; j0: number; j1: number };

/** A tile being painted onto its own surface, a step at a time. */
interface Job {
  surface: OffscreenCanvas;
  steps: Iterator<void>;
}

interface Level {
  zoom: number;
  /** Complete tiles, as bitmaps: a copy of one is a plain blit. */
  tiles: Map<string, ImageBitmap>;
  /** Painted tiles a change touched: they show until their new paint is complete. */
  stale: Set<string>;
  jobs: Map<string, Job>;
}

const tileKey = (i: number, j: number) => `${i},${j}`;
const sameKey = (a: readonly unknown[] | null, b: readonly unknown[]) => !!a && a.length === b.length && a.every((v, i) => v === b[i]);
const MAX_SPARE = 16;

/**
 * The markups of `after` whose paint may differ from `before` (changed, added and removed ones,
 * the old and new object of an edit both); null when kept markups changed their order, which
 * changes what paints over what anywhere.
 */
export function changedMarkups(before: readonly Markup[], after: readonly Markup[]): Markup[] | null {
  const order = new Map<Markup, number>();
  before.forEach((m, i) => order.set(m, i));
  const changed: Markup[] = [];
  let last = -1;
  for (const m of after) {
    const at = order.get(m);
    if (at === undefined) {
      changed.push(m);
      continue;
    }
    if (at < last) return null;
    last = at;
    order.delete(m);
  }
  for (const gone of order.keys()) changed.push(gone);
  return changed;
}

/** The tiles of a level (zoom × ratio device px per page unit) that a markup's paint can reach. */
export function tilesReached(markup: Markup, zoom: number, ratio: number): Range | null {
  const e = new Float64Array(8);
  writeExtent(markup, e, 0);
  if (Number.isNaN(e[0])) return null;
  // One device pixel more on each side for antialiasing.
  const left = (e[0]! * zoom - e[4]!) * ratio - 1;
  const top = (e[1]! * zoom - e[5]!) * ratio - 1;
  const right = (e[2]! * zoom + e[6]!) * ratio + 1;
  const bottom = (e[3]! * zoom + e[7]!) * ratio + 1;
  const side = tileSide(ratio);
  return { i0: Math.floor(left / side), i1: Math.floor(right / side), j0: Math.floor(top / side), j1: Math.floor(bottom / side) };
}

function visibleRange(view: ViewportState, size: Size, ratio: number): Range {
  const side = tileSide(ratio);
  const x0 = -view.panX * ratio;
  const y0 = -view.panY * ratio;
  return {
    i0: Math.floor(x0 / side),
    i1: Math.floor((x0 + size.width * ratio - 1) / side),
    j0: Math.floor(y0 / side),
    j1: Math.floor((y0 + size.height * ratio - 1) / side),
  };
}

function* tilesOf(r: Range): Generator<[number, number]> {
  for (let j = r.j0; j <= r.j1; j++) for (let i = r.i0; i <= r.i1; i++) yield [i, j];
}

export class TileLayer {
  private ratio = 0;
  private key: readonly unknown[] | null = null;
  private markups: readonly Markup[] | null = null;
  private current: Level | null = null;
  /** The last level whose shown tiles were all painted: it stands in while another fills. */
  private settled: Level | null = null;
  private readonly spare: OffscreenCanvas[] = [];
  private revision = 0;
  /** Tiles of the shown level are still to be painted: the next frame goes on. */
  pending = false;

  constructor(private readonly newSurface: (width: number, height: number) => OffscreenCanvas) {}

  invalidate(): void {
    this.revision++;
  }

  dispose(): void {
    this.drop(this.current);
    this.drop(this.settled);
    this.current = this.settled = null;
    this.key = this.markups = null;
    this.ratio = 0;
    for (const s of this.spare.splice(0)) s.width = s.height = 0;
  }

  /**
   * Draws the markup layer onto ctx (transform: CSS px at `ratio`; the pan on whole device
   * pixels). `content` names everything but the markups and the view that the paint depends on.
   */
  draw(ctx: CanvasRenderingContext2D, view: ViewportState, size: Size, ratio: number, markups: readonly Markup[], content: readonly unknown[], paint: TilePaint): void {
    if (this.ratio !== ratio) {
      this.dispose();
      this.ratio = ratio;
    }
    const key = [this.revision, ...content];
    if (!sameKey(this.key, key)) this.repaintAll();
    else if (this.markups && markups !== this.markups) this.markupsChanged(this.markups, markups, ratio);
    this.key = key;
    this.markups = markups;
    const level = this.levelFor(view.zoom);
    const range = visibleRange(view, size, ratio);
    const standIn = this.settled && this.settled !== level ? this.settled : null;
    const deadline = performance.now() + TILE_BUDGET_MS;

    const missing: [number, number][] = [];
    this.pending = false;
    for (const [i, j] of tilesOf(range)) {
      const k = tileKey(i, j);
      const painted = level.tiles.has(k);
      if (painted && !level.stale.has(k)) continue;
      // A tile with neither its old paint nor a scaled level to show is painted now.
      const done = this.paintTile(level, i, j, ratio, paint, !painted && !standIn ? Infinity : deadline);
      if (!done) this.pending = true;
      if (!level.tiles.has(k)) missing.push([i, j]);
    }
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    const originX = Math.round(view.panX * ratio);
    const originY = Math.round(view.panY * ratio);
    const side = tileSide(ratio);
    if (standIn) for (const [i, j] of missing) this.drawStandIn(ctx, standIn, i, j, view.zoom, side, originX, originY);
    for (const [i, j] of tilesOf(range)) {
      const tile = level.tiles.get(tileKey(i, j));
      if (tile) ctx.drawImage(tile, originX + i * side, originY + j * side);
    }
    ctx.restore();
    this.evict(level, range);
    if (!this.pending && this.settled !== level) {
      this.drop(this.settled);
      this.settled = level;
    }
  }

  private levelFor(zoom: number): Level {
    if (this.current?.zoom === zoom) return this.current;
    if (this.settled?.zoom === zoom) {
      if (this.current !== this.settled) this.drop(this.current);
      return (this.current = this.settled);
    }
    // An unfinished level is given up for the new one; the settled one still stands in.
    if (this.current !== this.settled) this.drop(this.current);
    return (this.current = { zoom, tiles: new Map(), stale: new Set(), jobs: new Map() });
  }

  /** Everything paints again; the painted tiles show until their turn comes. */
  private repaintAll(): void {
    this.dropStandIn();
    const level = this.current;
    if (!level) return;
    for (const k of [...level.jobs.keys()]) this.cancel(level, k);
    for (const k of level.tiles.keys()) level.stale.add(k);
  }

  private markupsChanged(before: readonly Markup[], after: readonly Markup[], ratio: number): void {
    const changed = changedMarkups(before, after);
    if (!changed) return this.repaintAll();
    this.dropStandIn();
    const level = this.current;
    if (!level) return;
    for (const m of changed) {
      const reached = tilesReached(m, level.zoom, ratio);
      if (!reached) continue;
      for (const [i, j] of tilesOf(reached)) {
        const k = tileKey(i, j);
        this.cancel(level, k);
        if (level.tiles.has(k)) level.stale.add(k);
      }
    }
  }

  /** A stand-in level would show the old markups. */
  private dropStandIn(): void {
    if (this.settled === this.current) return;
    this.drop(this.settled);
    this.settled = null;
  }

  /** Goes on painting a tile until `deadline`; true once it is complete and shows. */
  private paintTile(level: Level, i: number, j: number, ratio: number, paint: TilePaint, deadline: number): boolean {
    const k = tileKey(i, j);
    let job = level.jobs.get(k);
    if (!job) {
      const px = tileSide(ratio);
      const surface = this.spare.pop() ?? this.newSurface(px, px);
      const ctx = surface.getContext("2d") as unknown as CanvasRenderingContext2D;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, px, px);
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      const side = px / ratio;
      job = { surface, steps: paint(ctx, { zoom: level.zoom, panX: -i * side, panY: -j * side }, { left: 0, top: 0, width: side, height: side }) };
      level.jobs.set(k, job);
    }
    do if (job.steps.next().done) {
      level.jobs.delete(k);
      level.tiles.get(k)?.close();
      // Taking the bitmap leaves the surface blank for the next tile.
      level.tiles.set(k, job.surface.transferToImageBitmap());
      this.recycle(job.surface);
      level.stale.delete(k);
      return true;
    }
    while (performance.now() < deadline);
    return false;
  }

  private cancel(level: Level, k: string): void {
    const job = level.jobs.get(k);
    if (!job) return;
    level.jobs.delete(k);
    this.recycle(job.surface);
  }

  /** The part of a missing tile that the stand-in level's tiles cover, scaled to this zoom. */
  private drawStandIn(ctx: CanvasRenderingContext2D, from: Level, i: number, j: number, zoom: number, side: number, originX: number, originY: number): void {
    const scale = zoom / from.zoom;
    const across = side / scale;
    const covered = { i0: Math.floor((i * across) / side), i1: Math.floor(((i + 1) * across - 1) / side), j0: Math.floor((j * across) / side), j1: Math.floor(((j + 1) * across - 1) / side) };
    ctx.save();
    ctx.beginPath();
    ctx.rect(originX + i * side, originY + j * side, side, side);
    ctx.clip();
    for (const [ci, cj] of tilesOf(covered)) {
      const tile = from.tiles.get(tileKey(ci, cj));
      if (tile) ctx.drawImage(tile, originX + ci * side * scale, originY + cj * side * scale, side * scale, side * scale);
    }
    ctx.restore();
  }

  /** Tiles more than one tile outside the view go, and changed ones and work it does not show. */
  private evict(level: Level, r: Range): void {
    const inView = (k: string, margin: number) => {
      const [i, j] = k.split(",").map(Number) as [number, number];
      return i >= r.i0 - margin && i <= r.i1 + margin && j >= r.j0 - margin && j <= r.j1 + margin;
    };
    for (const k of [...level.jobs.keys()]) if (!inView(k, 0)) this.cancel(level, k);
    for (const [k, tile] of level.tiles) {
      if (inView(k, level.stale.has(k) ? 0 : 1)) continue;
      level.tiles.delete(k);
      level.stale.delete(k);
      tile.close();
    }
  }

  private drop(level: Level | null): void {
    if (!level) return;
    for (const k of [...level.jobs.keys()]) this.cancel(level, k);
    for (const tile of level.tiles.values()) tile.close();
    level.tiles.clear();
    level.stale.clear();
  }

  private recycle(surface: OffscreenCanvas): void {
    if (this.spare.length < MAX_SPARE) this.spare.push(surface);
    else surface.width = surface.height = 0;
  }
}
