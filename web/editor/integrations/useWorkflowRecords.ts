// The sheet's issues with the project's stamps (loaded when the issues panel opens) and the
// RFIs (loaded at start and for every RFI context). Failures leave the lists as they were.
import { useCallback, useEffect, useMemo, useState } from "react";
import { supabase } from "../../core/backend/client";
import { issueStatusColor } from "../../workflows/status/statuses";
import { rfiPinColor, rfiPinLabel, rfiPinsOfChain, findRfiPin } from "../../workflows/rfis/pins";
import type { Rfi } from "../../workflows/rfis/types";
import { findIssuePin, issuesToPins } from "../../workflows/issues/pins";
import { listIssueStamps } from "../../workflows/issues/service";
import type { Issue, IssueStamp } from "../../workflows/issues/types";
import type { CanvasPin } from "../canvas/pins";
import type { IssuesContext, RfiContext } from "../contract";

/** The hover title of an issue pin: its stamp code before the number when a stamp is set. */
export function issuePinTitle(number: number, stampCode: string | undefined): string {
  return stampCode ? `${stampCode} · #${number}` : `#${number}`;
}

export function useWorkflowRecords(
  issuesCtx: IssuesContext | undefined,
  rfiCtx: RfiContext | undefined,
  issuesOpen: boolean,
  /** The hover title of an RFI pin from its number. */
  rfiPinTitle: (number: string) => string,
) {
  const [issues, setIssues] = useState<readonly Issue[]>([]);
  const [stamps, setStamps] = useState<readonly IssueStamp[]>([]);
  const [rfis, setRfis] = useState<readonly Rfi[]>([]);

  const reloadIssues = useCallback(async () => {
    if (!issuesCtx) return;
    const load = issuesCtx.onLoadIssues;
    await Promise.all([
      load?.().then((rows) => setIssues(rows as Issue[]), () => {}),
      listIssueStamps(supabase, issuesCtx.projectId).then(setStamps, () => {}),
    ]);
  }, [issuesCtx]);
  const reloadStamps = useCallback(async () => {
    if (issuesCtx) await listIssueStamps(supabase, issuesCtx.projectId).then(setStamps, () => {});
  }, [issuesCtx]);
  useEffect(() => {
    if (issuesOpen) void reloadIssues();
  }, [issuesOpen, reloadIssues]);

  const reloadRfis = useCallback(async () => {
    await rfiCtx?.onLoadRfis?.().then((rows) => setRfis(rows as Rfi[]), () => {});
  }, [rfiCtx]);
  useEffect(() => void reloadRfis(), [reloadRfis]);

  const chainId = issuesCtx?.chainId;
  const sheetId = issuesCtx?.sheetId;
  const issuePins = useMemo<CanvasPin[]>(() => {
    const codes = new Map(stamps.map((s) => [s.id, s.code] as const));
    const onSheet = issues.filter((i) => (!!chainId && i.chain_id === chainId) || (!!sheetId && i.sheet_id === sheetId));
    return issuesToPins(onSheet, codes).map((pin) => ({
      id: pin.id,
      pageIndex: pin.pageIndex,
      x: pin.x,
      y: pin.y,
      color: issueStatusColor(pin.status),
      label: pin.stampCode ?? String(pin.number),
      title: issuePinTitle(pin.number, pin.stampCode),
    }));
  }, [issues, stamps, chainId, sheetId]);

  const rfiPins = useMemo<CanvasPin[]>(
    () => rfiPinsOfChain(rfis, rfiCtx?.chainId).map((pin) => ({ ...pin, color: rfiPinColor(pin.status), label: rfiPinLabel(pin), title: rfiPinTitle(String(pin.number)) })),
    [rfis, rfiCtx?.chainId, rfiPinTitle],
  );

  return {
    issues,
    stamps,
    rfis,
    issuePins,
    rfiPins,
    reloadIssues,
    reloadStamps,
    reloadRfis,
    issuePin: (id: string) => findIssuePin(issues, id),
    rfiPin: (id: string) => findRfiPin(rfis, id),
  };
}
