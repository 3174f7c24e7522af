// The estimate panel, its measurement list and the estimate layer on a canvas, with the
// editor's part (the calibration, the page image and the accepted markups) kept here. Served
// by the server under test, so the AI proxy is this page's own origin.
import "../../../web/app/namespaces";
import { useEffect, useRef, useState } from "react";
import { createRoot } from "react-dom/client";
import { ANALYSIS_IMAGE_LONGEST_SIDE, canvasCollector } from "../../../web/assistant/collector";
import { useAx1Estimate } from "../../../web/assistant/estimate/useAx1Estimate";
import { Ax1EstimatePanel } from "../../../web/assistant/panels/Ax1EstimatePanel";
import { Ax1MeasurementList } from "../../../web/assistant/panels/Ax1MeasurementList";
import { estimateMarkup } from "../../../web/assistant/results";
import { useAxClient } from "../../../web/assistant/useAxClient";
import { paintAiLayers } from "../../../web/editor/painter/aiLayers";
import type { Calibration } from "../../../web/markups/calibration";
import type { Markup } from "../../../web/markups/markup";

const page = { width: 2384, height: 1684 };

declare global {
  interface Window {
    /** Set by the test: the signed-in user's access token and the sheet's page as a JPEG. */
    estimateToken?: string;
    estimatePlanJpeg?: string;
  }
}

/** The sheet's page drawn on a canvas and encoded the way the editor sends it. */
async function pageImage(): Promise<string> {
  const image = new Image();
  image.src = `data:image/jpeg;base64,${window.estimatePlanJpeg ?? ""}`;
  await image.decode();
  const canvas = document.createElement("canvas");
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  canvas.getContext("2d")!.drawImage(image, 0, 0);
  return canvasCollector.canvasToBase64(canvas, ANALYSIS_IMAGE_LONGEST_SIDE);
}

function EstimatePage() {
  const ax = useAxClient(location.origin, { getToken: () => window.estimateToken });
  const [calibration, setCalibration] = useState<Calibration | null>(null);
  const estimate = useAx1Estimate(page, calibration);
  const [markups, setMarkups] = useState<Markup[]>([]);
  const canvas = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (!ctx) return;
    ctx.clearRect(0, 0, page.width, page.height);
    paintAiLayers(ctx, { estimate }, { left: 0, top: 0, ...page }, 1, { x: 0, y: 0 }, 0);
  });

  return (
    <main style={{ display: "flex", gap: 16 }}>
      <canvas ref={canvas} width={page.width} height={page.height} style={{ width: 596, height: 421 }} data-testid="layer" />
      <aside style={{ width: 360 }}>
        <Ax1EstimatePanel
          estimate={estimate}
          imageSheet={false}
          onAnalyze={() => void estimate.analyze((signal) => pageImage().then((pageImageBase64) => ax.analyzeDrawing({ pageImageBase64, pageSizePt: page }, signal)))}
          onApplyScale={() => setCalibration(estimate.applyScale())}
          onAccept={() => {
            const accepted = estimate.accept();
            const markup = accepted && estimateMarkup(accepted, { pageIndex: 0 });
            if (markup) setMarkups((list) => [...list, markup]);
          }}
        />
        <Ax1MeasurementList measurements={estimate.measurements} onRemove={estimate.removeMeasurement} />
        <output data-testid="markups">{markups.map((m) => m.label).join("\n")}</output>
      </aside>
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<EstimatePage />);
document.title = "ready";
