// The full-window 3D view of an IFC sheet, with 3D pins stored as markups.
import { useCallback, useEffect, useRef, useState, type MouseEvent, type PointerEvent } from "react";
import { newMarkup, type Markup } from "../markups/markup";
import type { Lang } from "../text/language";
import type { IfcEngine, RaycastHit } from "../documents/ifc/ifcEngine";
import { ifcViewer } from "./ifc-viewer-text";
import { flightOf, viewpointOf, worldOf } from "./viewpoint";
import styles from "./IfcViewer.module.css";

export interface IfcViewerProps {
  sheet: { id: string; name: string };
  lang: Lang;
  getBytes: () => Promise<Blob | null | undefined>;
  onBackToProject?: () => void;
  backToProjectLabel?: string;
  onLoadMarkups?: () => Promise<Markup[]>;
  /** Receives every 3D pin; a rejection leaves the pins shown as unsaved. */
  onPersistMarkups?: (pins: Markup[]) => Promise<unknown>;
  readOnly: boolean;
}

type ViewState = { kind: "loading" } | { kind: "ready" } | { kind: "error"; message: string };

// A press that moved farther than this was a drag of the camera, not a click.
const CLICK_SLOP_PX = 5;

class DownloadFailed extends Error {}

function pinFrom(hit: RaycastHit, engine: IfcEngine, fallbackModelId: string, label: string): Markup {
  const { controls } = engine.components;
  const anchor: NonNullable<Markup["anchor3d"]> = {
    ifcGuid: hit.ifcGuid,
    modelId: hit.modelId || fallbackModelId,
    world: hit.point,
    viewpoint: viewpointOf(engine.camera, controls.target),
  };
  if (hit.localId !== undefined) anchor.localId = hit.localId;
  if (hit.normal) anchor.normal = hit.normal;
  return newMarkup({
    type: "pin3d",
    source: "user",
    status: "active",
    pageIndex: 0,
    geometry: { type: "point", points: [] },
    style: {},
    label,
    anchorSpace: "3d",
    anchor3d: anchor,
  });
}

function markerElement(pin: Markup, onOpen: () => void): HTMLElement {
  const element = document.createElement("span");
  element.className = styles.marker!;
  element.textContent = "📍";
  element.title = pin.label ?? "";
  element.setAttribute("role", "button");
  element.setAttribute("aria-label", pin.label ?? "📍");
  element.tabIndex = 0;
  element.dataset.pinId = pin.id;
  // A marker's click is not a click on the model behind it.
  element.addEventListener("click", (event) => {
    event.stopPropagation();
    onOpen();
  });
  element.addEventListener("keydown", (event) => {
    if (event.key === "Enter" || event.key === " ") onOpen();
  });
  return element;
}

export default function IfcViewer({
  sheet, lang, getBytes, onBackToProject, backToProjectLabel, onLoadMarkups, onPersistMarkups, readOnly,
}: IfcViewerProps) {
  const t = lang === "en" ? ifcViewer.en : ifcViewer.ko;
  const modelId = `sheet-${sheet.id}`;
  const containerRef = useRef<HTMLDivElement>(null);
  const engineRef = useRef<IfcEngine | null>(null);
  const pressRef = useRef<{ x: number; y: number } | null>(null);
  const [view, setView] = useState<ViewState>({ kind: "loading" });
  const [pins, setPins] = useState<Markup[]>([]);
  const [placing, setPlacing] = useState(false);
  const [unsaved, setUnsaved] = useState(false);
  // Read by the mount effect only once: the first props are the ones the model opens with.
  const first = useRef({ getBytes, onLoadMarkups, t, modelId });

  useEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    let live = true;
    let engine: IfcEngine | null = null;
    const { getBytes: download, onLoadMarkups: loadMarkups, t: texts, modelId: id } = first.current;
    (async () => {
      const [{ createIfcEngine }, assets] = await Promise.all([import("../documents/ifc/ifcEngine"), import("../documents/ifc/ifcAssets")]);
      if (!live) return;
      engine = createIfcEngine({ container, fragWorkerUrl: assets.IFC_WORKER_URL, webIfcWasmUrl: assets.IFC_WASM_URL });
      engineRef.current = engine;
      const blob = await download();
      if (!live) return;
      if (!blob) throw new DownloadFailed(texts.downloadFailed);
      await engine.load(new Uint8Array(await blob.arrayBuffer()), id);
      if (!live) return;
      if (loadMarkups) {
        const stored = await loadMarkups().catch(() => [] as Markup[]);
        if (live) setPins(stored.filter((m) => m.anchorSpace === "3d"));
      }
      if (live) setView({ kind: "ready" });
    })().catch((error: unknown) => {
      if (live) setView({ kind: "error", message: (error instanceof Error && error.message) || texts.openFailed });
    });
    return () => {
      live = false;
      engine?.dispose();
      engineRef.current = null;
    };
  }, []);

  // One marker a pin with a world point, anchored in the scene.
  useEffect(() => {
    const engine = engineRef.current;
    if (!engine || view.kind !== "ready") return;
    const removers = pins.flatMap((pin) => {
      const at = worldOf(pin.anchor3d?.world);
      if (!at) return [];
      const open = () => {
        const flight = flightOf(pin.anchor3d?.viewpoint);
        if (flight) engine.components.flyTo(flight.position, flight.target);
      };
      return [engine.components.addMarker(markerElement(pin, open), at)];
    });
    return () => removers.forEach((remove) => remove());
  }, [pins, view.kind]);

  const persist = useCallback(
    (list: Markup[]) => {
      if (!onPersistMarkups) return;
      onPersistMarkups(list).then(
        () => setUnsaved(false),
        () => setUnsaved(true),
      );
    },
    [onPersistMarkups],
  );

  const canPlace = !readOnly && view.kind === "ready";

  const onPointerDown = (event: PointerEvent) => {
    pressRef.current = { x: event.clientX, y: event.clientY };
  };

  const onClick = (event: MouseEvent) => {
    const engine = engineRef.current;
    const press = pressRef.current;
    pressRef.current = null;
    if (!engine || !canPlace || !placing) return;
    if (press && Math.hypot(event.clientX - press.x, event.clientY - press.y) > CLICK_SLOP_PX) return;
    const box = engine.world.renderer.domElement.getBoundingClientRect();
    const hit = engine.raycast(event.clientX - box.left, event.clientY - box.top);
    if (!hit) return;
    const next = [...pins, pinFrom(hit, engine, modelId, t.pinLabel)];
    setPins(next);
    persist(next);
  };

  const pinButtonText = placing ? t.placing : pins.length ? `${t.addPin} (${pins.length})` : t.addPin;

  return (
    <div className={styles.viewer}>
      <header className={styles.header}>
        {onBackToProject ? (
          <button type="button" className={styles.button} onClick={onBackToProject}>
            {backToProjectLabel ?? t.back}
          </button>
        ) : null}
        <h1 className={styles.title}>{sheet.name}</h1>
        <span className={styles.badge}>{t.badge}</span>
        <span className={styles.spacer} />
        {unsaved ? (
          <button type="button" className={styles.unsaved} role="status" onClick={() => persist(pins)}>
            {t.unsaved}
          </button>
        ) : null}
        {canPlace ? (
          <button
            type="button"
            className={placing ? `${styles.button} ${styles.active}` : styles.button}
            aria-pressed={placing}
            onClick={() => setPlacing((on) => !on)}
          >
            {pinButtonText}
          </button>
        ) : null}
      </header>
      <div
        ref={containerRef}
        className={styles.stage}
        style={{ cursor: canPlace && placing ? "crosshair" : undefined }}
        onPointerDown={onPointerDown}
        onClick={onClick}
        data-state={view.kind}
      >
        {view.kind === "loading" ? <div className={styles.overlay}>{t.loading}</div> : null}
        {view.kind === "error" ? (
          <div className={styles.overlay} role="alert">
            <p>{view.message}</p>
            {onBackToProject ? (
              <button type="button" className={styles.button} onClick={onBackToProject}>
                {t.backToProject}
              </button>
            ) : null}
          </div>
        ) : null}
      </div>
    </div>
  );
}
