// The live session of a project sheet: its context, the shown markups merged with the
// overlay, and the 150 ms delta broadcast of own markups.
import { useEffect, useMemo, useRef } from "react";
import { avatarColor } from "../../core/identity/avatar-color";
import { buildMarkupBaseline, diffAgainstBaseline, type MarkupBaseline } from "../../markups/baseline";
import { useCollabSession, type CollabSessionView } from "../../markups/collab";
import { sortMarkups, type Markup } from "../../markups/markup";
import type { Dictionary } from "../../text/dictionary";
import type { DrawingEditorProps } from "../contract";
import { mergeMarkupOverlay } from "../store/mergeMarkupOverlay";
import type { AnnotationStore } from "../store/annotationStore";
import { mineForSync } from "./markupSets";

export const BROADCAST_DELAY_MS = 150;

export function useEditorCollab(props: DrawingEditorProps, d: Dictionary): CollabSessionView {
  const { issuesCtx, currentUserId, onLoadMarkups, myRole } = props;
  const context = useMemo(() => {
    if (!issuesCtx || !currentUserId || !onLoadMarkups) return null;
    const me = issuesCtx.members.find((m) => m.id === currentUserId);
    return {
      projectId: issuesCtx.projectId,
      sheetId: issuesCtx.sheetId,
      currentUserId,
      name: me?.name || d.shell.me,
      role: myRole ?? issuesCtx.role,
      color: me?.color || avatarColor(currentUserId),
      members: issuesCtx.members.map((m) => ({ userId: m.id, name: m.name, role: m.role, color: m.color })),
      loadMarkups: onLoadMarkups,
    };
  }, [issuesCtx, currentUserId, onLoadMarkups, myRole, d]);
  return useCollabSession(context, props.online);
}

/** The markups to show: the store's, or merged with the session's overlays while they matter. */
export function useShownMarkups(
  annotations: readonly Markup[],
  collab: CollabSessionView,
  ownerEditedIds: ReadonlySet<string>,
  currentUserId: string | undefined,
): Markup[] {
  return useMemo(() => {
    const overlay = collab.collabAnnotations;
    const agents = collab.agentAnnotations;
    if (!collab.active && overlay.length === 0 && agents.length === 0 && ownerEditedIds.size === 0) return sortMarkups(annotations);
    const dropForeign = collab.active && collab.overlayReady && overlay.length > 0 && !!currentUserId;
    return mergeMarkupOverlay({ annotations, overlay, agentOverlay: agents, ownerEditedIds, dropForeign, currentUserId });
  }, [annotations, collab.active, collab.overlayReady, collab.collabAnnotations, collab.agentAnnotations, ownerEditedIds, currentUserId]);
}

/** While the session is live, own changes go to the peers 150 ms after the last one. */
export function useDeltaBroadcast(store: AnnotationStore, collab: CollabSessionView, activeFileId: string | null, userId: string | undefined): {
  extendBaseline(own: readonly Markup[]): void;
  dropFromBaseline(ids: readonly string[]): void;
} {
  const baseline = useRef<MarkupBaseline>(new Map());
  const session = useRef(collab);
  session.current = collab;
  const active = collab.active;

  useEffect(() => {
    if (!active || !activeFileId) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const schedule = () => {
      clearTimeout(timer);
      const own = mineForSync(store.getAll(), activeFileId, userId);
      timer = setTimeout(() => {
        const { upserts, deletes } = diffAgainstBaseline(own, baseline.current);
        if (upserts.length === 0 && deletes.length === 0) return;
        session.current.broadcastMarkupDelta(upserts, deletes);
        baseline.current = buildMarkupBaseline(own);
      }, BROADCAST_DELAY_MS);
    };
    schedule();
    const stop = store.onChange(schedule);
    return () => {
      stop();
      clearTimeout(timer);
    };
  }, [store, active, activeFileId, userId]);

  return useMemo(
    () => ({
      extendBaseline: (own: readonly Markup[]) => {
        for (const [id, stamp] of buildMarkupBaseline(own)) baseline.current.set(id, stamp);
      },
      dropFromBaseline: (ids: readonly string[]) => {
        for (const id of ids) baseline.current.delete(id);
      },
    }),
    [],
  );
}
