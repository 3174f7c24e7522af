// The takeoff list and the quantity difference panel over a few markups, with the editor's
// part (the markups, their edits and the selection) kept in this page's state.
import "../../../web/app/namespaces";
import { useMemo, useState } from "react";
import { createRoot } from "react-dom/client";
import { ConfirmProvider } from "../../../web/core/feedback/confirm";
import { calibrateFromScale } from "../../../web/markups/calibration";
import type { Markup } from "../../../web/markups/markup";
import { buildTakeoffRow } from "../../../web/markups/takeoff";
import { TakeoffDiffPanel } from "../../../web/editor/integrations/TakeoffDiffPanel";
import { TakeoffTable } from "../../../web/markups/takeoff/TakeoffTable";
import { rectPoints, testMarkup } from "../../../web/markups/testMarkup";
import { dictionaryFor } from "../../../web/text/dictionary";

const calibration = calibrateFromScale("1:100");
const measured = (id: string, subject: string, label: string, measurement: Record<string, unknown>, fields: Partial<Markup> = {}): Markup =>
  testMarkup({ id, type: "measurement", subject, label, geometry: { type: "polygon", points: rectPoints(0, 0, 100, 100) }, payload: { measurement }, ...fields });

const START: Markup[] = [
  measured("wall-a", "벽체", "외벽 A", { type: "area", valueInSqm: 12.5 }, { unitPrice: 10000 }),
  measured("wall-b", "벽체", "=1+1", { type: "area", valueInSqm: 7.25 }, { unitPrice: 20000 }),
  measured("pipe", "+SUM(A1)", '배관, "주"', { type: "length", valueInMm: 3500 }, { geometry: { type: "line", points: [{ x: 0, y: 0 }, { x: 50, y: 0 }] } }),
  measured("post", "바닥", "@기둥", { type: "count" }, { geometry: { type: "point", points: [{ x: 5, y: 5 }] } }),
];

const labels = dictionaryFor("ko").markupLabels;

function TakeoffPage() {
  const [markups, setMarkups] = useState(START);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const edit = (ids: readonly string[], patch: Partial<Markup>) =>
    setMarkups((list) => list.map((m) => (ids.includes(m.id) ? { ...m, ...patch, updatedAt: new Date() } : m)));
  const liveRows = useMemo(() => markups.map((m, i) => buildTakeoffRow(m, i + 1, calibration, "sqm", labels)), [markups]);
  return (
    <ConfirmProvider>
      <TakeoffTable
        annotations={markups}
        calibrationFor={() => calibration}
        selectedIds={selected}
        onSelect={(ids) => setSelected(new Set(ids))}
        onCenter={() => undefined}
        onHover={() => undefined}
        onRename={(id, label) => edit([id], { label })}
        onStatusChange={(id, status) => edit([id], { status })}
        onSubjectChange={(ids, subject) => edit(ids, { subject })}
        onUnitPriceChange={(ids, unitPrice) => edit(ids, { unitPrice: unitPrice ?? undefined })}
        dock="bottom"
        currentPageIndex={0}
        currentFileId={null}
        scope="all"
        authorNames={{}}
      />
      <TakeoffDiffPanel liveRows={liveRows} sheetLabel="1층 평면도" />
    </ConfirmProvider>
  );
}

createRoot(document.getElementById("root")!).render(<TakeoffPage />);
document.title = "ready";
