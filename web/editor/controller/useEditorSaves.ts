// Autosave and the leave flush of one editor, over the save scheduler.
import { useEffect, useMemo, useRef, useState } from "react";
import { diagInfo, diagWarn } from "../../core/diag/log";
import { isDeviceSave } from "../../markups/callbacks";
import type { Markup } from "../../markups/markup";
import type { DrawingEditorProps } from "../contract";
import type { AnnotationStore } from "../store/annotationStore";
import { mineForSync } from "./markupSets";
import { autosaveTarget, SaveScheduler, type AutosaveStatus, type SaveKind } from "./saveScheduler";

export interface SaveInputs {
  props: DrawingEditorProps;
  activeFileId: string | null;
  loadComplete: ReadonlySet<string>;
  sessionActive: boolean;
  notifyLocalMarkupsChanged?: () => void;
}

const FAILURE_LOG: Record<SaveKind, string> = {
  autosave: "자동 저장 실패(재시도 가능)",
  retry: "자동 저장 재시도 실패",
  flush: "이탈 시 자동저장 flush 실패",
  explicit: "저장 실패",
};

export function useEditorSaves(store: AnnotationStore, inputs: SaveInputs) {
  const latest = useRef(inputs);
  latest.current = inputs;
  const [status, setStatus] = useState<AutosaveStatus>("idle");
  // Edits only this device holds after the last offline save; null when unknown.
  const [devicePending, setDevicePending] = useState<number | null>(null);

  const scheduler = useMemo(
    () =>
      new SaveScheduler({
        current: () => {
          const { props, activeFileId, loadComplete, sessionActive } = latest.current;
          const target = autosaveTarget(props, sessionActive);
          if (!target || props.readOnly || !activeFileId) return null;
          if (props.onLoadMarkups && !loadComplete.has(activeFileId)) return null;
          const own: Markup[] = mineForSync(store.getAll(), activeFileId, props.currentUserId);
          return { target, own };
        },
        setStatus,
        onStart: (kind, own) => {
          if (kind === "autosave") {
            const { activeFileId, sessionActive } = latest.current;
            diagInfo("markup", "자동 저장 — 내 마크업 persist", { count: own.length, file: activeFileId, collab: sessionActive });
          }
        },
        onSaved: (kind) => {
          if (kind !== "flush" && latest.current.sessionActive) latest.current.notifyLocalMarkupsChanged?.();
        },
        onPersisted: (result) => setDevicePending(isDeviceSave(result) ? result.devicePending : null),
        onFailed: (kind, error) => diagWarn("markup", FAILURE_LOG[kind], { err: String(error) }),
        journal: ({ target, own }, lastSavedIds) => {
          const { props } = latest.current;
          if (props.online === false) return;
          props.onJournalMarkups?.(own, lastSavedIds, target === props.onAutoShareMarkups);
        },
      }),
    [store],
  );

  // Every change of the store re-evaluates; so does every change of what decides the target.
  useEffect(() => store.onChange(() => scheduler.changed()), [store, scheduler]);
  const { props, activeFileId, loadComplete, sessionActive } = inputs;
  useEffect(() => {
    scheduler.changed();
  }, [
    scheduler,
    props.online,
    props.readOnly,
    props.onPersistMarkups,
    props.onPersistOfflineMarkups,
    props.onAutoShareMarkups,
    props.currentUserId,
    activeFileId,
    loadComplete,
    sessionActive,
  ]);

  // Leaving starts the flush without waiting: the callbacks finish without the editor.
  useEffect(() => {
    const flush = () => scheduler.flush();
    const hidden = () => {
      if (document.visibilityState === "hidden") scheduler.flush();
    };
    window.addEventListener("pagehide", flush);
    document.addEventListener("visibilitychange", hidden);
    return () => {
      window.removeEventListener("pagehide", flush);
      document.removeEventListener("visibilitychange", hidden);
      scheduler.flush();
      scheduler.dispose();
    };
  }, [scheduler]);

  // Back online, the flush sends what the device held: the count no longer says anything.
  useEffect(() => {
    if (props.online !== false) setDevicePending(null);
  }, [props.online]);

  const offline = props.online === false && !!props.onPersistOfflineMarkups;
  return { scheduler, status, device: offline ? { pending: devicePending } : null };
}
