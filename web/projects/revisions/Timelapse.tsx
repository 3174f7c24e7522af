// Plays the drawing's chain version after version: page 1 against page 1, one step every
// 900 ms. A run token ends a stopped or superseded run without painting.
import { useEffect, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { diagLog } from "../../core/diag/log";
import type { DrawingDocument } from "../../documents/drawingDocument";
import { computeVersionDiff, type VersionDiffResult } from "../../documents/versionDiff";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { useDictionary } from "../../text/lang";
import { readSheetFile } from "../service/sheet-files";
import type { SheetVersionEntry } from "../service/types";
import { stepsToPlay, TIMELAPSE_PAUSE_MS, timelapseSteps } from "./compare-model";
import { openAsUploaded } from "./as-uploaded";
import { comparePair } from "./compare-raster";
import type { DocumentOpener } from "../../editor/store/documentFiles";

export interface TimelapseProps {
  versions: readonly SheetVersionEntry[] | "unreadable";
  sensitivity: number;
  comparing: boolean;
  firstPageOnly: boolean;
  /** Changes whenever a comparison starts: the run stops. */
  stopSignal: number;
  opener: DocumentOpener;
  onFrame: (diff: VersionDiffResult) => void;
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export function Timelapse({ versions, sensitivity, comparing, firstPageOnly, stopSignal, opener, onFrame }: TimelapseProps) {
  const r = useDictionary().revision;
  const token = useRef(0);
  const cache = useRef(new Map<string, Promise<DrawingDocument>>());
  const [playing, setPlaying] = useState(false);
  const [stepText, setStepText] = useState("");
  const stop = () => {
    token.current++;
    setPlaying(false);
  };

  useEffect(() => stop(), [stopSignal]);
  useEffect(
    () => () => {
      token.current++;
      for (const doc of cache.current.values()) void doc.then(closeQuietly, () => undefined);
      cache.current.clear();
    },
    [],
  );

  if (versions === "unreadable") return <p className="pj-aside">{r.timelapseUnknown}</p>;
  const steps = timelapseSteps(versions);
  if (steps.length === 0) return <p className="pj-aside">{versions.length > 1 ? r.timelapseOneReadable(versions.length - 1) : r.timelapseNone}</p>;
  const { play, leftOut } = stepsToPlay(steps);

  const open = (version: SheetVersionEntry) => {
    let doc = cache.current.get(version.id);
    if (!doc) {
      doc = readSheetFile(supabase, { name: `v${version.versionNo}`, storagePath: version.storagePath, fileType: "pdf" }).then(async (file) => {
        if (!file) throw new Error("no file");
        return openAsUploaded(opener, await file.arrayBuffer(), file.name);
      });
      doc.catch(() => cache.current.delete(version.id));
      cache.current.set(version.id, doc);
    }
    return doc;
  };

  const run = async () => {
    const mine = ++token.current;
    setPlaying(true);
    try {
      for (const [i, step] of play.entries()) {
        const [from, to] = await Promise.all([open(step.from), open(step.to)]);
        const pair = await comparePair({ doc: from, page: 0 }, { doc: to, page: 0 });
        const diff = computeVersionDiff(pair.before, pair.after, { inkThreshold: sensitivity, regions: true });
        if (mine !== token.current) return;
        onFrame(diff);
        const label = `v${step.from.versionNo}→v${step.to.versionNo}${step.skippedBetween > 0 ? ` ${r.timelapseSkipped(step.skippedBetween)}` : ""}`;
        const text = r.timelapseStep(i + 1, play.length, label);
        setStepText(i === play.length - 1 ? `${text} · ${r.timelapseEnded}` : text);
        if (i < play.length - 1) await pause(TIMELAPSE_PAUSE_MS);
        if (mine !== token.current) return;
      }
    } catch (failure) {
      if (mine !== token.current) return;
      diagLog("error", "pdf", "타임랩스 재생 실패", { message: failure instanceof Error ? failure.message : String(failure) });
      setStepText(r.timelapseFailed);
    }
    if (mine === token.current) setPlaying(false);
  };

  return (
    <section className="pj-form">
      <div className="pj-toolbar">
        <strong>{r.timelapseTitle}</strong>
        <ShellButton size="sm" disabled={comparing && !playing} onClick={() => (playing ? stop() : void run())}>
          {playing ? r.timelapseStop : r.timelapsePlay(play.length)}
        </ShellButton>
      </div>
      {leftOut > 0 && <p className="pj-aside">{r.timelapseCapped(leftOut)}</p>}
      {firstPageOnly && <p className="pj-aside">{r.timelapseFirstPageOnly}</p>}
      {stepText && <p role="status">{stepText}</p>}
    </section>
  );
}

function closeQuietly(doc: DrawingDocument): void {
  try {
    doc.close();
  } catch (failure) {
    diagLog("warn", "pdf", "타임랩스 문서 닫기 실패", { message: failure instanceof Error ? failure.message : String(failure) });
  }
}
