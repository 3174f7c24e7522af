// The AI panel: the command bar over the estimate panels and the accepted measurements.
import { AiCommandBar } from "../../assistant/panels/AiCommandBar";
import { Ax1EstimatePanel } from "../../assistant/panels/Ax1EstimatePanel";
import { Ax1MeasurementList } from "../../assistant/panels/Ax1MeasurementList";
import { PANEL_SLOTS } from "./panelLayout";
import { SlotPanel } from "./SlotPanel";
import type { EditorAi } from "./useEditorAi";

export interface AiPanelHostProps {
  ai: EditorAi;
  title: string;
  open: boolean;
  onClose(): void;
  imageSheet: boolean;
  tablet: boolean;
}

export function AiPanelHost({ ai, title, open, onClose, imageSheet, tablet }: AiPanelHostProps) {
  return (
    <SlotPanel slot={PANEL_SLOTS.ai} title={title} open={open} onClose={onClose}>
      <AiCommandBar onSubmit={ai.command} tablet={tablet} />
      <Ax1EstimatePanel estimate={ai.estimate} imageSheet={imageSheet} onAnalyze={ai.analyze} onApplyScale={ai.applyScale} onAccept={ai.acceptEstimate} />
      <Ax1MeasurementList measurements={ai.estimate.measurements} onRemove={ai.estimate.removeMeasurement} />
    </SlotPanel>
  );
}
