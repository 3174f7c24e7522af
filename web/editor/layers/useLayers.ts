// The editor's layers as view state: the stored list (kept in local storage, in memory when
// that fails) joined with auto layers for the layer names the shown markups use.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { localStore, readRaw } from "../../core/prefs/local-store";
import { DEFAULT_LAYER, type Markup } from "../../markups/markup";
import { markupLayerName } from "../../markups/takeoff";
import {
  activeLayerOf, addLayerTo, changeLayer, LAYERS_STORAGE_KEY, parseStoredLayers, removeLayerFrom, renameLayerIn,
  reorderLayers, shownLayers, type Layer,
} from "./layerModel";

export interface LayersBinding {
  layers: Layer[];
  activeLayerId: string | null;
  activeLayer: Layer | undefined;
  hiddenLayerNames: ReadonlySet<string>;
  lockedLayerNames: ReadonlySet<string>;
  counts: ReadonlyMap<string, number>;
  colorOf(name: string): string | undefined;
  addLayer(name?: string): string;
  renameLayer(id: string, name: string): void;
  removeLayer(id: string): void;
  setVisible(id: string, visible: boolean): void;
  setLocked(id: string, locked: boolean): void;
  setColor(id: string, color: string): void;
  reorder(id: string, index: number): void;
  setActive(id: string): void;
}

function writeStored(layers: readonly Layer[]): void {
  try {
    localStore()?.setItem(LAYERS_STORAGE_KEY, JSON.stringify(layers));
  } catch {
    // The list then lives in memory only.
  }
}

export function useLayers(
  markups: readonly Markup[],
  onRename: (from: string, to: string) => void,
  onRemove: (name: string, baseName: string) => void,
): LayersBinding {
  const [stored, setStoredState] = useState<Layer[]>(() => parseStoredLayers(readRaw(LAYERS_STORAGE_KEY)));
  const [chosenId, setChosenId] = useState<string | null>(null);
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    writeStored(stored);
  }, [stored]);

  const counts = useMemo(() => {
    const map = new Map<string, number>();
    for (const markup of markups) {
      const name = markupLayerName(markup);
      map.set(name, (map.get(name) ?? 0) + 1);
    }
    return map;
  }, [markups]);
  const layers = useMemo(() => shownLayers(stored, counts.keys()), [stored, counts]);
  const activeLayer = activeLayerOf(layers, chosenId);
  const hiddenLayerNames = useMemo(() => new Set(layers.filter((l) => !l.visible).map((l) => l.name)), [layers]);
  const lockedLayerNames = useMemo(() => new Set(layers.filter((l) => l.locked).map((l) => l.name)), [layers]);
  const colorOf = useCallback((name: string) => layers.find((l) => l.name === name)?.color, [layers]);

  // The latest lists for the operations, so a burst of calls in one event sees each other's results.
  const latest = useRef({ stored, layers });
  latest.current = { stored, layers };
  const setStored = useCallback((next: Layer[]) => {
    latest.current = { stored: next, layers: shownLayers(next, counts.keys()) };
    setStoredState(next);
  }, [counts]);
  const find = (id: string) => latest.current.layers.find((l) => l.id === id);
  const change = (id: string, patch: Parameters<typeof changeLayer>[2]) => {
    const layer = find(id);
    if (layer) setStored(changeLayer(latest.current.stored, layer, patch));
  };

  return {
    layers,
    activeLayerId: activeLayer?.id ?? null,
    activeLayer,
    hiddenLayerNames,
    lockedLayerNames,
    counts,
    colorOf,
    addLayer: (name) => {
      const { stored: next, id } = addLayerTo(latest.current.stored, latest.current.layers, name);
      setStored(next);
      return id;
    },
    renameLayer: (id, name) => {
      const result = renameLayerIn(latest.current.stored, latest.current.layers, id, name);
      if (!result) return;
      setStored(result.stored);
      onRename(result.from, result.to);
    },
    removeLayer: (id) => {
      const result = removeLayerFrom(latest.current.stored, latest.current.layers, id);
      if (!result) return;
      setStored(result.stored);
      onRemove(result.name, DEFAULT_LAYER);
      if (activeLayer?.id === id) setChosenId(null);
    },
    setVisible: (id, visible) => change(id, { visible }),
    setLocked: (id, locked) => change(id, { locked }),
    setColor: (id, color) => change(id, { color }),
    reorder: (id, index) => {
      const next = reorderLayers(latest.current.layers, id, index);
      if (next) setStored(next);
    },
    setActive: (id) => {
      const layer = find(id);
      if (layer && !layer.locked) setChosenId(id);
    },
  };
}
