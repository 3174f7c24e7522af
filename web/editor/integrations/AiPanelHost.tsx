// The AI panel in the editor: the command bar over the four tabs, wired to the editor's AI.
import { CalcPanel } from "../../assistant/calc/CalcPanel";
import { AiCommandBar } from "../../assistant/panels/AiCommandBar";
import { AiPanel, type AiTab } from "../../assistant/panels/AiPanel";
import { Ax1EstimatePanel } from "../../assistant/panels/Ax1EstimatePanel";
import { Ax1MeasurementList } from "../../assistant/panels/Ax1MeasurementList";
import { QaLog } from "../../assistant/panels/QaLog";
import { ReviewFindingsPanel } from "../../assistant/review/ReviewFindingsPanel";
import { countFindings } from "../../assistant/review/visibleFindings";
import { PANEL_SLOTS } from "./panelLayout";
import { SlotPanel } from "./SlotPanel";
import type { EditorAi } from "./useEditorAi";

export interface AiPanelHostProps {
  ai: EditorAi;
  title: string;
  open: boolean;
  onClose(): void;
  tab: AiTab;
  onTabChange(tab: AiTab): void;
  imageSheet: boolean;
  tablet: boolean;
}

export function AiPanelHost({ ai, title, open, onClose, tab, onTabChange, imageSheet, tablet }: AiPanelHostProps) {
  const { client } = ai;
  return (
    <SlotPanel slot={PANEL_SLOTS.ai} title={title} open={open} onClose={onClose}>
      <AiCommandBar onSubmit={ai.command} tablet={tablet} />
      <AiPanel
        activeTab={tab}
        onTabChange={onTabChange}
        reviewCount={countFindings(client.findings).visible.length}
        qaCount={client.answers.length}
        slots={{
          estimate: (
            <>
              <Ax1EstimatePanel estimate={ai.estimate} imageSheet={imageSheet} onAnalyze={ai.analyze} onApplyScale={ai.applyScale} onAccept={ai.acceptEstimate} />
              <Ax1MeasurementList measurements={ai.estimate.measurements} onRemove={ai.estimate.removeMeasurement} />
            </>
          ),
          review: (
            <ReviewFindingsPanel
              findings={client.findings}
              processing={client.reviewStatus === "processing"}
              ready={ai.ready}
              onRunConsistency={() => void ai.review()}
              onAccept={ai.acceptFinding}
              onReject={(id) => void client.rejectFinding(id)}
              onClear={client.clearFindings}
              onHover={ai.hoverFinding}
              onPromote={ai.promote}
              canPromote={ai.canPromote}
            />
          ),
          qa: <QaLog answers={client.answers} processing={client.qaStatus === "processing"} onLocate={ai.locateAnswer} onClear={client.clearAnswers} />,
          calc: <CalcPanel />,
        }}
      />
    </SlotPanel>
  );
}
