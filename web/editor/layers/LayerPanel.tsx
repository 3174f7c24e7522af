// The layer panel: one row per layer with visibility, colour, name, count, lock, activity and
// delete; rows are dragged to reorder.
import { useRef, useState } from "react";
import { Icon } from "../../core/ui/icon";
import { joinClasses } from "../../core/ui/join-classes";
import { FloatingPanel } from "../../core/ui/scoped/FloatingPanel";
import { ColorSwatchPicker } from "../../markups/takeoff/ColorSwatchPicker";
import { useDictionary } from "../../text/lang";
import styles from "../chrome/chrome.module.css";
import { isBaseLayer, type Layer } from "./layerModel";
import type { LayersBinding } from "./useLayers";

export interface LayerPanelProps
  extends Pick<LayersBinding, "layers" | "activeLayerId" | "counts" | "addLayer" | "renameLayer" | "removeLayer" | "setVisible" | "setLocked" | "setColor" | "reorder" | "setActive"> {
  defaultPosition?: { x: number; y: number };
  onClose(): void;
}

/** A text input that commits on Enter or blur, once, and cancels on Escape. */
function CommitInput({ initial, placeholder, label, onCommit, onCancel }: { initial: string; placeholder?: string; label: string; onCommit(text: string): void; onCancel(): void }) {
  const done = useRef(false);
  const finish = (commit: boolean, text: string) => {
    if (done.current) return;
    done.current = true;
    if (commit) onCommit(text);
    else onCancel();
  };
  return (
    <input
      autoFocus
      defaultValue={initial}
      placeholder={placeholder}
      aria-label={label}
      className={styles.subjectInput}
      onBlur={(event) => finish(true, event.currentTarget.value)}
      onKeyDown={(event) => {
        if (event.key === "Enter") finish(true, event.currentTarget.value);
        else if (event.key === "Escape") {
          event.stopPropagation();
          finish(false, "");
        }
      }}
    />
  );
}

export function LayerPanel(p: LayerPanelProps) {
  const t = useDictionary().layers;
  const [renaming, setRenaming] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [dragged, setDragged] = useState<string | null>(null);
  const [target, setTarget] = useState<string | null>(null);
  const row = (layer: Layer, index: number) => {
    const base = isBaseLayer(layer);
    const active = layer.id === p.activeLayerId;
    return (
      <li
        key={layer.id}
        className={joinClasses(styles.layerRow, target === layer.id && styles.layerRowTarget)}
        draggable
        onDragStart={(event) => {
          setDragged(layer.id);
          event.dataTransfer.effectAllowed = "move";
        }}
        onDragOver={(event) => {
          if (!dragged) return;
          event.preventDefault();
          setTarget(layer.id);
        }}
        onDragLeave={() => setTarget((current) => (current === layer.id ? null : current))}
        onDrop={(event) => {
          event.preventDefault();
          if (dragged) p.reorder(dragged, index);
          setDragged(null);
          setTarget(null);
        }}
        onDragEnd={() => {
          setDragged(null);
          setTarget(null);
        }}
      >
        <span className={styles.grip} title={t.reorderHint} aria-label={t.reorderHint}>
          <Icon name="dots" size={14} />
        </span>
        <button type="button" className={styles.iconGhost} aria-label={layer.visible ? t.hide : t.show} aria-pressed={!layer.visible} onClick={() => p.setVisible(layer.id, !layer.visible)}>
          <Icon name={layer.visible ? "eye" : "minus"} size={14} />
        </button>
        <ColorSwatchPicker color={layer.color} label={t.color} onChange={(color) => p.setColor(layer.id, color)} />
        {renaming === layer.id ? (
          <CommitInput
            initial={layer.name}
            label={layer.name}
            onCommit={(name) => {
              setRenaming(null);
              p.renameLayer(layer.id, name);
            }}
            onCancel={() => setRenaming(null)}
          />
        ) : (
          <button
            type="button"
            className={styles.layerName}
            title={base ? layer.name : `${layer.name} — ${t.renameHint}`}
            disabled={base}
            onClick={() => setRenaming(layer.id)}
          >
            {layer.name}
          </button>
        )}
        <span className={styles.muted}>{p.counts.get(layer.name) ?? 0}</span>
        <button type="button" className={styles.iconGhost} aria-label={layer.locked ? t.unlock : t.lock} aria-pressed={layer.locked} onClick={() => p.setLocked(layer.id, !layer.locked)}>
          <Icon name="lock" size={14} />
        </button>
        <input
          type="radio"
          name="active-layer"
          checked={active}
          disabled={layer.locked}
          aria-label={layer.locked ? t.lockedNoActive : active ? t.activeOn : t.makeActive}
          title={layer.locked ? t.lockedNoActive : active ? t.activeOn : t.makeActive}
          onChange={() => p.setActive(layer.id)}
        />
        <button
          type="button"
          className={styles.iconGhost}
          aria-label={t.remove}
          title={base ? t.baseNoDelete : t.remove}
          disabled={base}
          onClick={() => p.removeLayer(layer.id)}
        >
          <Icon name="trash" size={14} />
        </button>
      </li>
    );
  };
  return (
    <FloatingPanel title={t.title} open onClose={p.onClose} defaultPosition={p.defaultPosition ?? { x: 24, y: 96 }} width={340}>
      <div className={styles.layerBody}>
        <div className={styles.muted}>{t.count(p.layers.length)}</div>
        <ul className={styles.layerList}>{p.layers.map(row)}</ul>
        <footer className={styles.cardFoot}>
          {adding ? (
            <CommitInput
              initial=""
              placeholder={t.namePlaceholder}
              label={t.namePlaceholder}
              onCommit={(name) => {
                setAdding(false);
                p.addLayer(name);
              }}
              onCancel={() => setAdding(false)}
            />
          ) : (
            <button type="button" className={styles.stripAdd} onClick={() => setAdding(true)}>
              <Icon name="plus" size={14} />
              {t.addLayer}
            </button>
          )}
        </footer>
      </div>
    </FloatingPanel>
  );
}
