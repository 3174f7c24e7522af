// The layer list: stored layers, auto layers for names markups use, and the operations on them.
// Pure functions over plain records, so the hook only holds state and persistence.
import { DEFAULT_LAYER } from "../../markups/markup";
import { STROKE_PALETTE } from "../../markups/palette";

export interface Layer {
  id: string;
  name: string;
  color: string;
  visible: boolean;
  locked: boolean;
  order: number;
}

export const LAYERS_STORAGE_KEY = "norvane.layers.v1";
export const BASE_LAYER_COLOR = "#475569";
export const BASE_LAYER_ID = "layer_base";
const AUTO_PREFIX = "auto_";

let idCounter = 0;
export function newLayerId(now: number = Date.now()): string {
  idCounter += 1;
  return `layer_${now.toString(36)}_${idCounter}`;
}

export const baseLayer = (order = 0): Layer => ({
  id: BASE_LAYER_ID,
  name: DEFAULT_LAYER,
  color: BASE_LAYER_COLOR,
  visible: true,
  locked: false,
  order,
});

export const isAutoLayer = (layer: Pick<Layer, "id">): boolean => layer.id.startsWith(AUTO_PREFIX);
export const isBaseLayer = (layer: Pick<Layer, "name">): boolean => layer.name === DEFAULT_LAYER;

/** h = h × 31 + char code in 32-bit integers, then its absolute value: the same on every machine. */
export function layerNameHash(name: string): number {
  let h = 0;
  for (let i = 0; i < name.length; i++) h = (Math.imul(h, 31) + name.charCodeAt(i)) | 0;
  return Math.abs(h);
}

export function autoLayer(name: string, order: number): Layer {
  return {
    id: AUTO_PREFIX + name,
    name,
    color: STROKE_PALETTE[layerNameHash(name) % STROKE_PALETTE.length]!.stroke,
    visible: true,
    locked: false,
    order,
  };
}

const renumber = (layers: readonly Layer[]): Layer[] => layers.map((layer, order) => ({ ...layer, order }));

/** The stored list as read: checked entries, the base layer in front when missing, renumbered. */
export function parseStoredLayers(text: string | null): Layer[] {
  let raw: unknown = null;
  try {
    raw = text === null ? null : JSON.parse(text);
  } catch {
    raw = null;
  }
  if (!Array.isArray(raw)) return [baseLayer()];
  const layers: Layer[] = [];
  raw.forEach((entry: unknown, position) => {
    if (!entry || typeof entry !== "object") return;
    const e = entry as Record<string, unknown>;
    if (typeof e.name !== "string" || !e.name.trim()) return;
    layers.push({
      id: typeof e.id === "string" && e.id ? e.id : newLayerId(),
      name: e.name,
      color: typeof e.color === "string" && e.color ? e.color : BASE_LAYER_COLOR,
      visible: e.visible !== false,
      locked: e.locked === true,
      order: typeof e.order === "number" && Number.isFinite(e.order) ? e.order : position,
    });
  });
  if (layers.length === 0) return [baseLayer()];
  if (!layers.some(isBaseLayer)) layers.unshift(baseLayer(-Infinity));
  return renumber([...layers].sort((a, b) => a.order - b.order));
}

const collator = new Intl.Collator("ko");

/** Stored layers in order, then an auto layer per used name no stored layer has, by name. */
export function shownLayers(stored: readonly Layer[], usedNames: Iterable<string>): Layer[] {
  const known = new Set(stored.map((layer) => layer.name));
  const ids = new Set(stored.map((layer) => layer.id));
  const extra = [...new Set(usedNames)].filter((name) => !known.has(name)).sort(collator.compare);
  return [
    ...stored,
    ...extra.map((name, i) => {
      const layer = autoLayer(name, stored.length + i);
      // A stored auto layer that was renamed keeps its id; a new use of the old name needs another.
      for (let n = 2; ids.has(layer.id); n++) layer.id = `${AUTO_PREFIX}${name}_${n}`;
      return layer;
    }),
  ];
}

export function activeLayerOf(shown: readonly Layer[], chosenId: string | null): Layer | undefined {
  return shown.find((layer) => layer.id === chosenId) ?? shown.find(isBaseLayer) ?? shown[0];
}

/** The stored list with the layer in it: an auto layer is stored at the end first. */
function withStored(stored: readonly Layer[], layer: Layer): Layer[] {
  if (!isAutoLayer(layer) || stored.some((s) => s.id === layer.id)) return [...stored];
  return [...stored, { ...layer, order: stored.length }];
}

export function changeLayer(stored: readonly Layer[], layer: Layer, change: Partial<Pick<Layer, "visible" | "locked" | "color">>): Layer[] {
  return withStored(stored, layer).map((s) => (s.id === layer.id ? { ...s, ...change } : s));
}

export function generatedLayerName(stored: readonly Layer[], shown: readonly Layer[]): string {
  const taken = new Set(shown.map((layer) => layer.name));
  for (let n = stored.length + 1; ; n++) if (!taken.has(`레이어 ${n}`)) return `레이어 ${n}`;
}

/** The stored list after adding a name, and the id of the layer that now holds it. */
export function addLayerTo(stored: readonly Layer[], shown: readonly Layer[], name?: string): { stored: Layer[]; id: string } {
  const wanted = name?.trim() || generatedLayerName(stored, shown);
  const existing = stored.find((layer) => layer.name === wanted);
  if (existing) return { stored: [...stored], id: existing.id };
  const auto = shown.find((layer) => layer.name === wanted && isAutoLayer(layer));
  if (auto) return { stored: withStored(stored, auto), id: auto.id };
  const layer: Layer = {
    id: newLayerId(),
    name: wanted,
    color: STROKE_PALETTE[stored.length % STROKE_PALETTE.length]!.stroke,
    visible: true,
    locked: false,
    order: stored.length,
  };
  return { stored: [...stored, layer], id: layer.id };
}

/** Null when the rename is refused. */
export function renameLayerIn(stored: readonly Layer[], shown: readonly Layer[], id: string, name: string): { stored: Layer[]; from: string; to: string } | null {
  const layer = shown.find((l) => l.id === id);
  const to = name.trim();
  if (!layer || !to || to === layer.name || isBaseLayer(layer) || shown.some((l) => l.id !== id && l.name === to)) return null;
  const from = layer.name;
  const next = withStored(stored, layer).map((s) => (s.id === id || s.name === from ? { ...s, name: to } : s));
  return { stored: next, from, to };
}

/** Null when the layer is the base layer or unknown. */
export function removeLayerFrom(stored: readonly Layer[], shown: readonly Layer[], id: string): { stored: Layer[]; name: string } | null {
  const layer = shown.find((l) => l.id === id);
  if (!layer || isBaseLayer(layer)) return null;
  return { stored: renumber(stored.filter((s) => s.id !== id && s.name !== layer.name)), name: layer.name };
}

/** The whole shown list with the layer moved to the index (clamped), as the new stored list. */
export function reorderLayers(shown: readonly Layer[], id: string, index: number): Layer[] | null {
  const from = shown.findIndex((l) => l.id === id);
  if (from < 0) return null;
  const list = [...shown];
  const [moved] = list.splice(from, 1);
  const to = Math.max(0, Math.min(list.length, Math.trunc(index)));
  list.splice(to, 0, moved!);
  return renumber(list);
}
