// A tile worker: holds the page's markups, paints the tiles asked for with the page's own
// painter modules on an OffscreenCanvas and sends each back as a bitmap.
import { markupLayerName } from "../../markups/takeoff";
import type { Markup } from "../../markups/markup";
import { MARKUP_WEB_FONTS } from "../painter/fonts";
import { paintMarkupLayer, type MarkupLayerInput } from "../painter/layerPaint";
import { SpriteCache } from "../painter/sprites";
import { clearTextCaches } from "../painter/text";
import { DEFAULT_THEME } from "../painter/theme";
import { beginTile, tileSide } from "./tiles";
import { applyDelta, decodeJson, type FromWorker, type LayerColors, type ToWorker } from "./tileWire";

const scope = self as unknown as DedicatedWorkerGlobalScope & { fonts?: FontFaceSet };
const post = (message: FromWorker, transfer: Transferable[] = []) => scope.postMessage(message, transfer);

let layerColors: LayerColors = {};
const input: MarkupLayerInput = {
  markups: [],
  theme: DEFAULT_THEME,
  layerColorOf: (m) => layerColors[markupLayerName(m)],
  symbols: new Map(),
  repaint: () => {},
  sprites: new SpriteCache(),
  ratio: 1,
};
let surface: OffscreenCanvas | null = null;

function paintTile(zoom: number, ratio: number, i: number, j: number): ImageBitmap {
  input.ratio = ratio;
  const side = tileSide(ratio);
  if (surface?.width !== side) surface = new OffscreenCanvas(side, side);
  const tile = beginTile(surface, ratio, zoom, i, j);
  paintMarkupLayer(tile.ctx, input, tile.view, tile.area);
  return surface.transferToImageBitmap();
}

scope.onmessage = (event: MessageEvent<ToWorker>) => {
  const message = event.data;
  switch (message.type) {
    case "snapshot":
      input.markups = decodeJson<Markup[]>(message.bytes);
      return;
    case "delta":
      input.markups = applyDelta(input.markups, { order: new Int32Array(message.order), added: decodeJson<Markup[]>(message.bytes) });
      return;
    case "style":
      input.theme = message.theme;
      layerColors = message.layerColors;
      return;
    case "symbol":
      (input.symbols.get(message.key) as ImageBitmap | undefined)?.close();
      input.symbols.set(message.key, message.image);
      return;
    case "tile":
      try {
        const bitmap = paintTile(message.zoom, message.ratio, message.i, message.j);
        post({ type: "tile", id: message.id, bitmap }, [bitmap]);
      } catch (error) {
        post({ type: "failed", id: message.id, message: String(error) });
      }
  }
};

// Markup text set in a web font measures and draws the same as on the page once it is here.
async function loadFonts(): Promise<void> {
  if (!scope.fonts || typeof FontFace === "undefined") return;
  const loaded = await Promise.allSettled(MARKUP_WEB_FONTS.map((font) => new FontFace(font.family, `url("${new URL(font.url, scope.location.origin).href}")`).load()));
  let any = false;
  for (const result of loaded) if (result.status === "fulfilled") (scope.fonts.add(result.value), (any = true));
  if (!any) return;
  clearTextCaches();
  input.sprites.clear();
  post({ type: "fonts" });
}
void loadFonts();
post({ type: "ready" });
