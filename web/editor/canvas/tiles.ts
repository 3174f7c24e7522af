// The markup layer in square tiles of TILE_CSS_PX screen pixels over the zoomed page, keyed by
// zoom level and tile index. Pans and cursor frames copy ready tiles; an edit repaints only
// the tiles the changed markups' old and new reach touch. Tiles are painted off screen, by the
// tile workers where there are some, else a few markups at a time within a frame's budget,
// and show once complete: meanwhile a tile's old paint stays, and a zoom step shows the last
// complete level scaled, so no frame waits for a layer. A tile with nothing to stand in for
// it, or one a worker failed, is painted on the page.
import type { Markup } from "../../markups/markup";
import { paintMarkupSteps, type MarkupLayerInput } from "../painter/layerPaint";
import { writeExtent } from "../painter/reach";
import type { TilePool } from "./tilePool";
import { diffMarkups } from "./tileWire";
import type { ScreenRect, ViewportState } from "./view";

export const TILE_CSS_PX = 256;

/** A tile's side in device pixels: a whole number, so tiles land on whole pixels. */
export const tileSide = (ratio: number): number => Math.max(1, Math.round(TILE_CSS_PX * ratio));
/** Main-thread time a frame may spend painting tiles that something stands in for. */
export const TILE_BUDGET_MS = 6;

type Size = { width: number; height: number };
/** The tile columns and rows [first, last] a frame shows. */
type Range = { i0: number; i1: number; j0: number; j1: number };

/** A tile being painted onto its own surface a step at a time, or by a worker. */
type Job = { surface: OffscreenCanvas; steps: Iterator<void> } | { remote: number };

/**
 * `surface` (a tile's side square) cleared for tile (i, j) of the level at `zoom`, its context
 * in CSS px at `ratio`, and the view and area that paint the tile.
 */
export function beginTile(surface: OffscreenCanvas, ratio: number, zoom: number, i: number, j: number): { ctx: CanvasRenderingContext2D; view: ViewportState; area: ScreenRect } {
  const px = tileSide(ratio);
  const ctx = surface.getContext("2d") as unknown as CanvasRenderingContext2D;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, px, px);
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  const side = px / ratio;
  return { ctx, view: { zoom, panX: -i * side, panY: -j * side }, area: { left: 0, top: 0, width: side, height: side } };
}

interface Level {
  zoom: number;
  /** Complete tiles, as bitmaps: a copy of one is a plain blit. */
  tiles: Map<string, ImageBitmap>;
  /** Painted tiles a change touched: they show until their new paint is complete. */
  stale: Set<string>;
  jobs: Map<string, Job>;
  /** Tiles a worker failed: the page paints them. */
  onPage: Set<string>;
}

const tileKey = (i: number, j: number) => `${i},${j}`;
const sameKey = (a: readonly unknown[] | null, b: readonly unknown[]) => !!a && a.length === b.length && a.every((v, i) => v === b[i]);
const MAX_SPARE = 16;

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
  /** What the last `update` readied for `compose`. */
  private shown: { view: ViewportState; level: Level; range: Range; standIn: Level | null; missing: [number, number][] } | null = null;
  /** What the last `compose` drew: the view, the levels and the tiles of each place. */
  private composed: { view: ViewportState; level: Level; range: Range; standIn: Level | null; tiles: Map<string, ImageBitmap> } | null = null;

  constructor(
    private readonly newSurface: (width: number, height: number) => OffscreenCanvas,
    private readonly pool: TilePool | null = null,
  ) {}

  invalidate(): void {
    this.revision++;
  }

  dispose(): void {
    this.drop(this.current);
    this.drop(this.settled);
    this.current = this.settled = this.shown = this.composed = null;
    this.key = this.markups = null;
    this.ratio = 0;
    for (const s of this.spare.splice(0)) s.width = s.height = 0;
  }

  /** Nothing is left to paint, around the view either. */
  get idle(): boolean {
    return !this.pending && (this.pool?.idle ?? true);
  }

  /** Ends the workers too, for good. */
  close(): void {
    this.dispose();
    this.pool?.dispose();
  }

  /**
   * Brings the tiles of `view` up to `f`: what changed is asked for again, and tiles with
   * nothing to stand in for them are painted; `pending` then tells whether frames must go on.
   */
  update(view: ViewportState, size: Size, f: MarkupLayerInput): void {
    const { ratio, markups } = f;
    if (this.ratio !== ratio) {
      this.dispose();
      this.ratio = ratio;
    }
    const key = [this.revision, f.theme, f.layerColorOf];
    const from = this.markups;
    const diff = from && markups !== from ? diffMarkups(from, markups) : null;
    if (!sameKey(this.key, key)) this.repaintAll();
    else if (diff) this.markupsChanged(diff.changed, ratio);
    this.key = key;
    this.markups = markups;
    if (this.pool) {
      this.pool.sync(f, from && diff ? { from, delta: diff.delta } : null);
      // Every tile again, as a symbol image arriving on the page does.
      this.pool.onRepaint = f.repaint;
    }
    const level = this.levelFor(view.zoom);
    const range = visibleRange(view, size, ratio);
    const standIn = this.settled && this.settled !== level ? this.settled : null;
    const deadline = performance.now() + TILE_BUDGET_MS;
    const paint = (c: CanvasRenderingContext2D, tileView: ViewportState, area: ScreenRect) => paintMarkupSteps(c, f, tileView, area);

    const missing: [number, number][] = [];
    this.pending = false;
    for (const [i, j] of tilesOf(range)) {
      const k = tileKey(i, j);
      const painted = level.tiles.has(k);
      if (painted && !level.stale.has(k)) continue;
      // A tile with neither its old paint nor a scaled level to show is painted now.
      const urgent = !painted && !standIn;
      const done = this.pool && !urgent && !level.onPage.has(k) ? this.ask(level, i, j, ratio) : this.paintTile(level, i, j, ratio, paint, urgent ? Infinity : deadline);
      if (!done) this.pending = true;
      if (!level.tiles.has(k)) missing.push([i, j]);
    }
    if (this.pool && !this.pending) this.prefetch(level, range, ratio);
    this.shown = { view, level, range, standIn, missing };
  }

  /**
   * The device px squares where what `update` readied differs from what the last `compose`
   * drew (tiles that came in); null when all of it may differ (another view or level).
   */
  damage(): ScreenRect[] | null {
    const s = this.shown;
    const c = this.composed;
    if (!s || !c || s.level !== c.level || s.standIn !== c.standIn || s.view.zoom !== c.view.zoom || s.view.panX !== c.view.panX || s.view.panY !== c.view.panY) return null;
    if (s.range.i0 !== c.range.i0 || s.range.i1 !== c.range.i1 || s.range.j0 !== c.range.j0 || s.range.j1 !== c.range.j1) return null;
    const side = tileSide(this.ratio);
    const originX = Math.round(s.view.panX * this.ratio);
    const originY = Math.round(s.view.panY * this.ratio);
    const squares: ScreenRect[] = [];
    for (const [i, j] of tilesOf(s.range)) {
      const k = tileKey(i, j);
      if (s.level.tiles.get(k) !== c.tiles.get(k)) squares.push({ left: originX + i * side, top: originY + j * side, width: side, height: side });
    }
    return squares;
  }

  /** Draws the tiles `update` readied onto ctx (transform: CSS px at the ratio; the pan on whole device pixels). */
  compose(ctx: CanvasRenderingContext2D): void {
    if (!this.shown) return;
    const { view, level, range, standIn, missing } = this.shown;
    this.shown = null;
    const ratio = this.ratio;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    const originX = Math.round(view.panX * ratio);
    const originY = Math.round(view.panY * ratio);
    const side = tileSide(ratio);
    // A stand-in shows for a few frames only: the cheaper unfiltered scaling will do.
    ctx.imageSmoothingEnabled = false;
    if (standIn) for (const [i, j] of missing) this.drawStandIn(ctx, standIn, i, j, view.zoom, side, originX, originY);
    const drawn = new Map<string, ImageBitmap>();
    for (const [i, j] of tilesOf(range)) {
      const k = tileKey(i, j);
      const tile = level.tiles.get(k);
      if (!tile) continue;
      ctx.drawImage(tile, originX + i * side, originY + j * side);
      drawn.set(k, tile);
    }
    ctx.restore();
    this.composed = { view, level, range, standIn, tiles: drawn };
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
    else if (this.settled) for (const k of [...this.settled.jobs.keys()]) this.cancel(this.settled, k);
    return (this.current = { zoom, tiles: new Map(), stale: new Set(), jobs: new Map(), onPage: new Set() });
  }

  /** Everything paints again; the painted tiles show until their turn comes. */
  private repaintAll(): void {
    this.dropStandIn();
    const level = this.current;
    if (!level) return;
    for (const k of [...level.jobs.keys()]) this.cancel(level, k);
    for (const k of level.tiles.keys()) level.stale.add(k);
  }

  /** `changed`: null when everything may paint differently. */
  private markupsChanged(changed: readonly Markup[] | null, ratio: number): void {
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
  private paintTile(level: Level, i: number, j: number, ratio: number, paint: (ctx: CanvasRenderingContext2D, view: ViewportState, area: ScreenRect) => Iterator<void>, deadline: number): boolean {
    const k = tileKey(i, j);
    let job = level.jobs.get(k);
    if (job && "remote" in job) {
      this.cancel(level, k);
      job = undefined;
    }
    if (!job) {
      const px = tileSide(ratio);
      const surface = this.spare.pop() ?? this.newSurface(px, px);
      const tile = beginTile(surface, ratio, level.zoom, i, j);
      job = { surface, steps: paint(tile.ctx, tile.view, tile.area) };
      level.jobs.set(k, job);
    }
    do if (job.steps.next().done) {
      level.jobs.delete(k);
      // Taking the bitmap leaves the surface blank for the next tile.
      this.place(level, k, job.surface.transferToImageBitmap());
      this.recycle(job.surface);
      return true;
    }
    while (performance.now() < deadline);
    return false;
  }

  /** Asks a worker for a tile once; false until it is in. */
  private ask(level: Level, i: number, j: number, ratio: number): boolean {
    const k = tileKey(i, j);
    if (level.jobs.has(k)) return false;
    const job: Job = {
      remote: this.pool!.request(level.zoom, ratio, i, j, (bitmap) => {
        if (level.jobs.get(k) !== job) return bitmap?.close();
        level.jobs.delete(k);
        if (bitmap) this.place(level, k, bitmap);
        else level.onPage.add(k);
      }),
    };
    level.jobs.set(k, job);
    return false;
  }

  /** With the view complete, the ring around it is asked for, so a pan finds it painted. */
  private prefetch(level: Level, r: Range, ratio: number): void {
    const ring = { i0: r.i0 - 1, i1: r.i1 + 1, j0: r.j0 - 1, j1: r.j1 + 1 };
    for (const [i, j] of tilesOf(ring)) {
      const k = tileKey(i, j);
      if (i >= r.i0 && i <= r.i1 && j >= r.j0 && j <= r.j1) continue;
      if ((!level.tiles.has(k) || level.stale.has(k)) && !level.onPage.has(k)) this.ask(level, i, j, ratio);
    }
  }

  private place(level: Level, k: string, bitmap: ImageBitmap): void {
    level.tiles.get(k)?.close();
    level.tiles.set(k, bitmap);
    level.stale.delete(k);
    level.onPage.delete(k);
  }

  private cancel(level: Level, k: string): void {
    const job = level.jobs.get(k);
    if (!job) return;
    level.jobs.delete(k);
    if ("remote" in job) this.pool?.cancel(job.remote);
    else this.recycle(job.surface);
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
    for (const [k, job] of [...level.jobs]) if (!inView(k, "remote" in job ? 1 : 0)) this.cancel(level, k);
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
    level.onPage.clear();
  }

  private recycle(surface: OffscreenCanvas): void {
    if (this.spare.length < MAX_SPARE) this.spare.push(surface);
    else surface.width = surface.height = 0;
  }
}
