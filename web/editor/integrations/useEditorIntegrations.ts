// The editor's workflow integrations in one place: issue and RFI pins with their placement,
// the focus flows, and the chat drawing pin.
import { useCallback, useMemo, useState } from "react";
import type { Markup, Point } from "../../markups/markup";
import type { Dictionary } from "../../text/dictionary";
import type { ViewportControls } from "../canvas/engine";
import type { DrawingEditorProps } from "../contract";
import type { ToolbarPanel } from "../commands/toolbar";
import { useFocusFlows } from "./useFocusFlows";
import { usePinPlacement } from "./usePinPlacement";
import { useWorkflowRecords } from "./useWorkflowRecords";

export interface IntegrationHost {
  props: DrawingEditorProps;
  dictionary: Dictionary;
  ready: boolean;
  pageIndex: number;
  openPanels: ReadonlySet<ToolbarPanel>;
  openPanel(panel: ToolbarPanel): void;
  setPageIndex(page: number): void;
  controls(): ViewportControls | null;
  /** The active file's shown markups. */
  shownOfFile: readonly Markup[];
  setStatus(text: string): void;
}

const meanOf = (points: readonly Point[]): Point => ({
  x: points.reduce((sum, p) => sum + p.x, 0) / points.length,
  y: points.reduce((sum, p) => sum + p.y, 0) / points.length,
});

export function useEditorIntegrations(host: IntegrationHost) {
  const { props, dictionary: d, openPanel, setStatus } = host;
  const text = d.integrations;
  const statusText = d.status;
  const openFor = useCallback((target: "issue" | "rfi") => openPanel(target === "rfi" ? "rfi" : "issues"), [openPanel]);
  const placement = usePinPlacement({ armDrawingPinNonce: props.armDrawingPinNonce, onDrawingPinCaptured: props.onDrawingPinCaptured, openPanelFor: openFor });
  const records = useWorkflowRecords(props.issuesCtx, props.rfiCtx, host.openPanels.has("issues"), statusText.rfiFocus);
  const [panelFocusIssueId, setPanelFocusIssueId] = useState<string | null>(null);

  const goTo = (pageIndex: number, point: Point) => {
    host.setPageIndex(pageIndex);
    host.controls()?.centerOn(point);
  };
  const { shownOfFile } = host;
  const markupSpot = useCallback(
    (id: string) => {
      const markup = shownOfFile.find((m) => m.id === id);
      const points = markup?.geometry.points ?? [];
      return markup && points.length > 0 ? { pageIndex: markup.pageIndex, ...meanOf(points) } : null;
    },
    [shownOfFile],
  );
  const focus = useFocusFlows({
    ready: host.ready,
    focusIssueId: props.issuesCtx?.focusIssueId,
    focusRfiId: props.rfiCtx?.focusRfiId,
    focusMarkupId: props.issuesCtx?.focusMarkupId,
    focusDrawingPin: props.focusDrawingPin,
    issuePin: records.issuePin,
    rfiPin: records.rfiPin,
    markupSpot,
    goTo,
    openIssues: () => {
      openPanel("issues");
      setPanelFocusIssueId(props.issuesCtx?.focusIssueId ?? null);
    },
    openRfis: () => openPanel("rfi"),
  });

  const rfiNumber = (id: string) => {
    const number = records.rfis.find((r) => r.id === id)?.number;
    return number === undefined || number === null ? "?" : String(number);
  };
  const focusRfi = (id: string) => {
    setStatus(statusText.rfiFocus(rfiNumber(id)));
    focus.focusRfiPin(id);
  };

  const canvasPins = useMemo(
    () => ({
      issuePins: records.issuePins,
      rfiPins: records.rfiPins,
      focusPinId: focus.flashIssueId ?? undefined,
      focusRfiPinId: focus.flashRfiId ?? undefined,
      referencePin: focus.referencePin,
      pinPlacement: placement.armed,
    }),
    [records.issuePins, records.rfiPins, focus.flashIssueId, focus.flashRfiId, focus.referencePin, placement.armed],
  );

  return {
    records,
    placement,
    canvas: {
      ...canvasPins,
      onPinPlace: (point: Point) => placement.place({ x: point.x, y: point.y, page: host.pageIndex }),
      onPinClick: (id: string) => {
        openPanel("issues");
        setPanelFocusIssueId(id);
        const pin = records.issuePin(id);
        if (pin) host.controls()?.centerOn(pin);
      },
      onRfiPinClick: focusRfi,
    },
    panelFocusIssueId,
    consumePanelFocus: () => setPanelFocusIssueId(null),
    focusRfi,
    rfiCreated: (number: number) => {
      placement.rfiCreated();
      void records.reloadRfis();
      setStatus(statusText.rfiCreated(String(number)));
    },
    /** Escape: a chat pin armed is cancelled; true when it was. */
    escapeChat: () => {
      if (!placement.chatArmed) return false;
      placement.cancelChat();
      return true;
    },
  };
}

export type EditorIntegrations = ReturnType<typeof useEditorIntegrations>;
