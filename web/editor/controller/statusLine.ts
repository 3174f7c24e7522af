// The editor's status line, left to right.
import { formatScaleLabel, type Calibration } from "../../markups/calibration";
import type { Dictionary } from "../../text/dictionary";
import type { PlatformKind } from "../../core/platform/detect";

export interface StatusLineInput {
  message: string;
  selectedCount: number;
  ready: boolean;
  calibration: Calibration | undefined;
  shownMarkups: number;
  /** Present while a collaboration session is available. */
  collab: { online: number; canComment: boolean } | null;
}

export function statusLineParts(input: StatusLineInput, d: Dictionary): string[] {
  const s = d.shell;
  const parts = [input.message || d.status.openHint];
  if (input.selectedCount > 0) parts.push(s.selected(input.selectedCount));
  if (input.ready) {
    const c = input.calibration;
    parts.push(c ? s.scaleSet(formatScaleLabel(c), c.pdfPointsPerMm.toFixed(3)) : s.noScale);
    parts.push(s.markupTotal(input.shownMarkups));
  }
  if (input.collab) parts.push(s.collab(input.collab.online) + (input.collab.canComment ? "" : ` · ${s.readOnly}`));
  return parts;
}

export function platformLabel(adapter: { kind: PlatformKind; prefersTouch: boolean }, d: Dictionary): string {
  const name = d.shell.platform[adapter.kind];
  return adapter.prefersTouch ? `${name} · ${d.shell.touch}` : name;
}
