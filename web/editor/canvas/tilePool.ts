// Tile workers for the markup layer: each holds the page's markups (a snapshot at first, then
// each markups array as a change of the last), the theme and the layer colours as
// values, and symbol images as bitmaps, and paints the tiles asked for. The page keeps the
// queue, so a tile no longer wanted is dropped before a worker spends time on it. A tile a
// worker fails to paint is handed back as failed, for the page to paint.
import type { Markup } from "../../markups/markup";
import { markupLayerName } from "../../markups/takeoff";
import type { MarkupLayerInput } from "../painter/layerPaint";
import { symbolCacheKey, symbolOf, symbolSvgUrl } from "../painter/symbols";
import type { PaintTheme } from "../painter/theme";
import { diffMarkups, encodeJson, type FromWorker, type LayerColors, type MarkupDelta, type ToWorker } from "./tileWire";

/** One worker a core up to 4, leaving a core to the page. */
export const poolSize = (cores = navigator.hardwareConcurrency || 2): number => Math.min(4, Math.max(1, cores - 1));

/** Tiles a worker is given before it has sent the last one back: one to paint, one waiting. */
const PER_WORKER = 2;

/** The side of a symbol's bitmap, device px: larger than a symbol is drawn at any usual zoom. */
const SYMBOL_BITMAP_PX = 512;

/** A tile's bitmap, or null when its worker failed and the page must paint it. */
export type TileDone = (bitmap: ImageBitmap | null) => void;

interface Request {
  id: number;
  message: Extract<ToWorker, { type: "tile" }>;
  done: TileDone;
}

interface Member {
  worker: Worker;
  busy: Map<number, Request>;
  /** The worker's module ran: it is given tiles from then on. */
  ready: boolean;
}

export const workersAvailable = (): boolean => typeof Worker !== "undefined" && typeof OffscreenCanvas !== "undefined" && typeof createImageBitmap !== "undefined";

export const newTileWorker = (): Worker => new Worker(new URL("./tileWorker.ts", import.meta.url), { type: "module" });

export class TilePool {
  private members: Member[];
  private readonly queue: Request[] = [];
  private nextId = 1;
  private sent: readonly Markup[] | null = null;
  private theme: PaintTheme | null = null;
  private colorOf: MarkupLayerInput["layerColorOf"] | null = null;
  private colors: LayerColors = {};
  /** Symbol images the workers have, or that load for them. */
  private readonly symbolKeys = new Set<string>();
  /** Symbol bitmaps being made: tiles wait for them rather than paint without. */
  private making = 0;
  private warned = false;
  /** Something the workers paint changed (a font or a symbol arrived): every tile again. */
  onRepaint: () => void = () => {};

  constructor(newWorker: () => Worker = newTileWorker, size = poolSize()) {
    this.members = Array.from({ length: size }, () => {
      const member: Member = { worker: newWorker(), busy: new Map(), ready: false };
      member.worker.onmessage = (event: MessageEvent<FromWorker>) => this.received(member, event.data);
      member.worker.onerror = (event) => {
        event.preventDefault();
        // A worker that fails before it is ready never will be: it leaves the pool.
        if (!member.ready) this.retire(member);
        this.failAll(member, event.message || "the worker did not start");
      };
      member.worker.onmessageerror = () => this.failAll(member, "unreadable message");
      return member;
    });
  }

  /** No tile is asked for or being painted. */
  get idle(): boolean {
    return this.queue.length === 0 && this.making === 0 && this.members.every((m) => m.busy.size === 0);
  }

  dispose(): void {
    for (const m of this.members) m.worker.terminate();
    for (const r of this.queue.splice(0)) r.done(null);
    for (const m of this.members) m.busy.clear();
  }

  /**
   * Brings the workers to `f`'s markups, theme and layer colours; `known` is the delta to
   * them from the markups of `from`, when the caller has it.
   */
  sync(f: MarkupLayerInput, known: { from: readonly Markup[]; delta: MarkupDelta } | null): void {
    const restyled = f.theme !== this.theme || f.layerColorOf !== this.colorOf;
    const before = this.sent;
    let added: readonly Markup[] = [];
    if (f.markups !== before) {
      const delta = !before ? null : known?.from === before ? known.delta : diffMarkups(before, f.markups).delta;
      if (delta) {
        this.broadcast({ type: "delta", order: delta.order.buffer as ArrayBuffer, bytes: encodeJson(delta.added) });
        added = delta.added;
      } else this.broadcast({ type: "snapshot", bytes: encodeJson(f.markups) });
    }
    const fresh = restyled || !before ? f.markups : added;
    if (restyled) {
      this.theme = f.theme;
      this.colorOf = f.layerColorOf;
      this.colors = {};
    }
    this.sent = f.markups;
    let newColors = restyled;
    for (const m of fresh) {
      const layer = markupLayerName(m);
      if (layer in this.colors) continue;
      const color = f.layerColorOf?.(m);
      if (color === undefined) continue;
      this.colors[layer] = color;
      newColors = true;
    }
    if (newColors) this.broadcast({ type: "style", theme: f.theme, layerColors: this.colors });
    this.loadSymbols(fresh, f.theme.paperInk);
  }

  /** Asks for tile (i, j) of the level at `zoom`; the id cancels it. */
  request(zoom: number, ratio: number, i: number, j: number, done: TileDone): number {
    const id = this.nextId++;
    if (this.members.length === 0) queueMicrotask(() => done(null));
    else this.queue.push({ id, message: { type: "tile", id, zoom, ratio, i, j }, done });
    this.pump();
    return id;
  }

  private retire(member: Member): void {
    member.worker.terminate();
    this.members = this.members.filter((m) => m !== member);
    // With no worker left, every tile is the page's.
    if (this.members.length === 0) for (const r of this.queue.splice(0)) r.done(null);
  }

  /** A queued tile is dropped; one being painted is let go (its result is not wanted). */
  cancel(id: number): void {
    const at = this.queue.findIndex((r) => r.id === id);
    if (at >= 0) this.queue.splice(at, 1);
  }

  private pump(): void {
    const ready = this.members.filter((m) => m.ready);
    while (this.queue.length && this.making === 0 && ready.length) {
      const member = ready.reduce((a, b) => (b.busy.size < a.busy.size ? b : a));
      if (member.busy.size >= PER_WORKER) return;
      const request = this.queue.shift()!;
      member.busy.set(request.id, request);
      member.worker.postMessage(request.message);
    }
  }

  private received(member: Member, message: FromWorker): void {
    if (message.type === "fonts") return this.onRepaint();
    if (message.type === "ready") {
      member.ready = true;
      return this.pump();
    }
    const request = member.busy.get(message.id);
    member.busy.delete(message.id);
    if (message.type === "tile") {
      if (request) request.done(message.bitmap);
      else message.bitmap.close();
    } else {
      this.warnOnce(message.message);
      request?.done(null);
    }
    this.pump();
  }

  private failAll(member: Member, why: string): void {
    this.warnOnce(why);
    const failed = [...member.busy.values()];
    member.busy.clear();
    for (const r of failed) r.done(null);
    this.pump();
  }

  private warnOnce(why: string): void {
    if (this.warned) return;
    this.warned = true;
    console.warn("A tile worker failed; its tiles are painted on the page instead:", why);
  }

  private broadcast(message: ToWorker): void {
    this.members.forEach((m, k) => {
      // Each worker takes its own copy of the buffers; the last takes the originals.
      const own = (b: ArrayBuffer) => (k === this.members.length - 1 ? b : b.slice(0));
      if (message.type === "snapshot") {
        const bytes = own(message.bytes);
        m.worker.postMessage({ ...message, bytes }, [bytes]);
      } else if (message.type === "delta") {
        const order = own(message.order);
        const bytes = own(message.bytes);
        m.worker.postMessage({ ...message, order, bytes }, [order, bytes]);
      } else m.worker.postMessage(message);
    });
  }

  /**
   * Symbol images load on the page, which alone can decode SVG, sized so that a bitmap only
   * ever shrinks where it is drawn; the workers get the bitmaps, and tiles wait for them.
   */
  private loadSymbols(markups: readonly Markup[], ink: string): void {
    for (const m of markups) {
      const symbol = symbolOf(m);
      if (!symbol) continue;
      const key = symbolCacheKey(symbol.key, ink);
      if (this.symbolKeys.has(key)) continue;
      this.symbolKeys.add(key);
      this.making++;
      const image = new Image();
      image.src = symbolSvgUrl(symbol.svgBody, ink, SYMBOL_BITMAP_PX);
      void image
        .decode()
        .then(() => createImageBitmap(image))
        .then((bitmap) => {
          this.broadcast({ type: "symbol", key, image: bitmap });
          // Tiles already painted went without it.
          this.onRepaint();
        })
        // A symbol that does not load is left out, as on the page.
        .catch(() => {})
        .finally(() => {
          this.making--;
          this.pump();
        });
    }
  }
}
