// One page of the active drawing with its markups, pins and zoom buttons.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { Point } from "../../markups/markup";
import { useDictionary } from "../../text/lang";
import type { RegionEngine } from "../region/regionEngine";
import styles from "./canvas.module.css";
import { CanvasEngine, type CanvasInputs, type ViewportControls } from "./engine";
import { PinLayer, ReferencePinMarker, type CanvasPin, type ReferencePin } from "./pins";
import { toPage, zoomPercent, ZOOM_STEP_BUTTONS, type ViewportState } from "./view";

export interface DrawingCanvasProps extends CanvasInputs {
  regionEngine?: RegionEngine | null;
  onCanvasReady?(canvas: HTMLCanvasElement): void;
  onViewportControls?(controls: ViewportControls): void;
  issuePins?: readonly CanvasPin[];
  focusPinId?: string;
  onPinClick?(id: string): void;
  rfiPins?: readonly CanvasPin[];
  focusRfiPinId?: string;
  onRfiPinClick?(id: string): void;
  referencePin?: ReferencePin | null;
  pinPlacement?: boolean;
  onPinPlace?(point: Point): void;
}

export function DrawingCanvas(props: DrawingCanvasProps) {
  const zoomText = useDictionary().zoomBar;
  const containerRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const engineRef = useRef<CanvasEngine | null>(null);
  const regionRef = useRef<RegionEngine | null>(null);
  regionRef.current = props.regionEngine ?? null;
  const [view, setView] = useState<{ view: ViewportState; fit: number }>({ view: { zoom: 1, panX: 0, panY: 0 }, fit: 1 });
  const { onCanvasReady, onViewportControls } = props;

  useLayoutEffect(() => {
    const engine = new CanvasEngine({
      container: containerRef.current!,
      canvas: canvasRef.current!,
      regionEngine: () => regionRef.current,
      onViewChange: (next, fit) => setView({ view: next, fit }),
    });
    engineRef.current = engine;
    return () => {
      engine.stop();
      engineRef.current = null;
    };
  }, []);

  // Every render hands the latest inputs over; the first also starts the frame loop.
  useLayoutEffect(() => {
    const engine = engineRef.current!;
    const started = engine.hasInputs;
    engine.update(props);
    if (!started) engine.start();
  });

  useEffect(() => {
    onCanvasReady?.(canvasRef.current!);
    onViewportControls?.(engineRef.current!.controls);
  }, [onCanvasReady, onViewportControls]);

  const controls = () => engineRef.current!.controls;
  const placing = !!props.pinPlacement;
  const percent = zoomPercent(view.view.zoom, view.fit);

  return (
    <div ref={containerRef} className={styles.container}>
      <canvas ref={canvasRef} className={styles.canvas} data-editor-canvas="" />
      <PinLayer pins={props.issuePins ?? []} kind="issue" pageIndex={props.pageIndex} view={view.view} focusId={props.focusPinId} hidden={placing} onClick={props.onPinClick} />
      <PinLayer pins={props.rfiPins ?? []} kind="rfi" pageIndex={props.pageIndex} view={view.view} focusId={props.focusRfiPinId} hidden={placing} onClick={props.onRfiPinClick} />
      <ReferencePinMarker pin={props.referencePin} pageIndex={props.pageIndex} view={view.view} />
      {placing && (
        <div
          className={styles.pinPlaceOverlay}
          onClick={(event) => {
            const rect = canvasRef.current!.getBoundingClientRect();
            props.onPinPlace?.(toPage(engineRef.current!.view, { x: event.clientX - rect.left, y: event.clientY - rect.top }));
          }}
        />
      )}
      <div className={styles.zoomBar}>
        <button type="button" aria-label={zoomText.zoomOut} title={zoomText.zoomOut} onClick={() => controls().zoomBy(1 / ZOOM_STEP_BUTTONS)}>
          −
        </button>
        <button type="button" aria-label={zoomText.fitToView} title={zoomText.fit} onClick={() => controls().zoomReset()}>
          {percent}%
        </button>
        <button type="button" aria-label={zoomText.zoomIn} title={zoomText.zoomIn} onClick={() => controls().zoomBy(ZOOM_STEP_BUTTONS)}>
          +
        </button>
        <button type="button" onClick={() => controls().zoomReset()}>
          {zoomText.reset}
        </button>
      </div>
    </div>
  );
}
