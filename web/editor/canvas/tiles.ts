// The markup layer in square tiles of TILE_PX device pixels over the zoomed page, keyed by
// zoom level and tile index. Pans and cursor frames copy ready tiles; an edit repaints only
// the tiles the changed markups' old and new reach touch, in the same frame; a zoom step
// shows the last complete level scaled where the new level's tiles are not painted yet and
// paints those a few a frame, so no frame waits for a whole layer.
import type { Markup } from "../../markups/markup";
import { writeExtent } from "../painter/reach";
import type { ScreenRect, ViewportState } from "./view";

export const TILE_PX = 512;
/** Main-thread time a frame may spend on tiles that a scaled level stands in for. */
export const TILE_BUDGET_MS = 6;

type Surface = HTMLCanvasElement | OffscreenCanvas;
type Size = { width: number; height: number };
/** Paints the markups for `view` (transform: CSS px at the device ratio), at least inside `area`. */
export type TilePaint = (ctx: CanvasRenderingContext2D, view: ViewportState, area: ScreenRect) => void;
/** The tile columns and rows [first, last] a frame shows. */
type Range = { i0: number; i1: number; j0: number; j1: number };

interface Level {
  zoom: number;
  tiles: Map<string, Surface>;
  /** Painted tiles an edit touched: painted again before the frame shows them. */
  stale: Set<string>;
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
  return { i0: Math.floor(left / TILE_PX), i1: Math.floor(right / TILE_PX), j0: Math.floor(top / TILE_PX), j1: Math.floor(bottom / TILE_PX) };
}

function visibleRange(view: ViewportState, size: Size, ratio: number): Range {
  const x0 = -view.panX * ratio;
  const y0 = -view.panY * ratio;
  return {
    i0: Math.floor(x0 / TILE_PX),
    i1: Math.floor((x0 + size.width * ratio - 1) / TILE_PX),
    j0: Math.floor(y0 / TILE_PX),
    j1: Math.floor((y0 + size.height * ratio - 1) / TILE_PX),
  };
}

function* tilesOf(r: Range): Generator<[number, number]> {
  for (let j = r.j0; j <= r.j1; j++) for (let i = r.i0; i <= r.i1; i++) yield [i, j];
}

export class TileLayer {
  private key: readonly unknown[] | null = null;
  private markups: readonly Markup[] | null = null;
  private current: Level | null = null;
  /** The last level whose shown tiles were all painted: it stands in while another fills. */
  private settled: Level | null = null;
  private readonly spare: Surface[] = [];
  private revision = 0;
  /** Tiles of the shown level are still to be painted: the next frame goes on. */
  pending = false;

  constructor(private readonly newSurface: (width: number, height: number) => Surface) {}

  invalidate(): void {
    this.revision++;
  }

  dispose(): void {
    this.drop(this.current);
    this.drop(this.settled);
    this.current = this.settled = null;
    this.key = this.markups = null;
    for (const s of this.spare.splice(0)) s.width = s.height = 0;
  }

  /**
   * Draws the markup layer onto ctx (transform: CSS px at `ratio`; the pan on whole device
   * pixels). `content` names everything but the markups and the view that the paint depends on.
   */
  draw(ctx: CanvasRenderingContext2D, view: ViewportState, size: Size, ratio: number, markups: readonly Markup[], content: readonly unknown[], paint: TilePaint): void {
    const key = [this.revision, ratio, ...content];
    if (!sameKey(this.key, key)) {
      this.dispose();
      this.key = key;
    } else if (this.markups && markups !== this.markups) this.markupsChanged(this.markups, markups, ratio);
    this.markups = markups;
    const level = this.levelFor(view.zoom);
    const range = visibleRange(view, size, ratio);
    const started = performance.now();
    const standIn = this.settled && this.settled !== level ? this.settled : null;
    const missing: [number, number][] = [];
    for (const [i, j] of tilesOf(range)) {
      const k = tileKey(i, j);
      if (level.stale.has(k) || (!level.tiles.has(k) && (!standIn || performance.now() - started < TILE_BUDGET_MS))) this.paintTile(level, i, j, view.zoom, ratio, paint);
      if (!level.tiles.has(k)) missing.push([i, j]);
    }
    this.pending = missing.length > 0;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    const originX = Math.round(view.panX * ratio);
    const originY = Math.round(view.panY * ratio);
    if (standIn) for (const [i, j] of missing) this.drawStandIn(ctx, standIn, i, j, view.zoom, originX, originY);
    for (const [i, j] of tilesOf(range)) {
      const tile = level.tiles.get(tileKey(i, j));
      if (tile) ctx.drawImage(tile, originX + i * TILE_PX, originY + j * TILE_PX);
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
    return (this.current = { zoom, tiles: new Map(), stale: new Set() });
  }

  private markupsChanged(before: readonly Markup[], after: readonly Markup[], ratio: number): void {
    // A stand-in level would show the old markups.
    if (this.settled !== this.current) {
      this.drop(this.settled);
      this.settled = null;
    }
    const level = this.current;
    if (!level) return;
    const changed = changedMarkups(before, after);
    if (!changed) {
      for (const k of level.tiles.keys()) level.stale.add(k);
      return;
    }
    for (const m of changed) {
      const reached = tilesReached(m, level.zoom, ratio);
      if (!reached) continue;
      for (const [i, j] of tilesOf(reached)) {
        const k = tileKey(i, j);
        if (level.tiles.has(k)) level.stale.add(k);
      }
    }
  }

  private paintTile(level: Level, i: number, j: number, zoom: number, ratio: number, paint: TilePaint): void {
    const k = tileKey(i, j);
    const surface = level.tiles.get(k) ?? this.spare.pop() ?? this.newSurface(TILE_PX, TILE_PX);
    const ctx = surface.getContext("2d") as CanvasRenderingContext2D;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, TILE_PX, TILE_PX);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    const side = TILE_PX / ratio;
    paint(ctx, { zoom, panX: -i * side, panY: -j * side }, { left: 0, top: 0, width: side, height: side });
    level.tiles.set(k, surface);
    level.stale.delete(k);
  }

  /** The part of a missing tile that the stand-in level's tiles cover, scaled to this zoom. */
  private drawStandIn(ctx: CanvasRenderingContext2D, from: Level, i: number, j: number, zoom: number, originX: number, originY: number): void {
    const scale = zoom / from.zoom;
    const side = TILE_PX / scale;
    const covered = { i0: Math.floor((i * TILE_PX) / scale / TILE_PX), i1: Math.floor(((i + 1) * side - 1) / TILE_PX), j0: Math.floor((j * TILE_PX) / scale / TILE_PX), j1: Math.floor(((j + 1) * side - 1) / TILE_PX) };
    ctx.save();
    ctx.beginPath();
    ctx.rect(originX + i * TILE_PX, originY + j * TILE_PX, TILE_PX, TILE_PX);
    ctx.clip();
    for (const [ci, cj] of tilesOf(covered)) {
      const tile = from.tiles.get(tileKey(ci, cj));
      if (tile) ctx.drawImage(tile, originX + ci * TILE_PX * scale, originY + cj * TILE_PX * scale, TILE_PX * scale, TILE_PX * scale);
    }
    ctx.restore();
  }

  /** Tiles more than one tile outside the view go, and edited ones the view does not show. */
  private evict(level: Level, r: Range): void {
    for (const [k, surface] of level.tiles) {
      const [i, j] = k.split(",").map(Number) as [number, number];
      const near = i >= r.i0 - 1 && i <= r.i1 + 1 && j >= r.j0 - 1 && j <= r.j1 + 1;
      if (near && !level.stale.has(k)) continue;
      level.tiles.delete(k);
      level.stale.delete(k);
      this.recycle(surface);
    }
  }

  private drop(level: Level | null): void {
    if (!level) return;
    for (const surface of level.tiles.values()) this.recycle(surface);
    level.tiles.clear();
    level.stale.clear();
  }

  private recycle(surface: Surface): void {
    if (this.spare.length < MAX_SPARE) this.spare.push(surface);
    else surface.width = surface.height = 0;
  }
}
