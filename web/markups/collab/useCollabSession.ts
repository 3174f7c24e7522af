// The editor's live session: a thin hook over the session store with the page's channels.
import { useEffect, useState, useSyncExternalStore } from "react";
import { countSheetMarkups, subscribeMarkupRows } from "./markupRows";
import { followRealtimeAuth, setRealtimeAuthFromSession } from "./realtimeAuth";
import { createCollabSession, type CollabContext, type CollabDeps, type CollabSession, type CollabState } from "./session";
import { SheetCollabChannel } from "./sheetChannel";

export const pageCollabDeps: CollabDeps = {
  openSheetChannel: (sheetId, me, handlers) => SheetCollabChannel(sheetId, me, handlers),
  subscribeRows: (sheetId, refetch) => subscribeMarkupRows(sheetId, refetch),
  countMarkups: (sheetId) => countSheetMarkups(sheetId),
  setAuth: () => setRealtimeAuthFromSession(),
  followAuth: () => followRealtimeAuth(),
};

export type CollabSessionView = CollabState &
  Pick<CollabSession, "broadcastCursor" | "notifyLocalMarkupsChanged" | "broadcastMarkupDelta" | "dropFromOverlay" | "onOwnerDelta">;

export function useCollabSession(context: CollabContext | null, online: boolean | undefined, deps: CollabDeps = pageCollabDeps): CollabSessionView {
  const [session] = useState(() => createCollabSession(deps));
  const state = useSyncExternalStore(session.subscribe, session.getState, session.getState);
  useEffect(() => session.update(context, online), [session, context, online]);
  useEffect(() => () => session.dispose(), [session]);
  return {
    ...state,
    broadcastCursor: session.broadcastCursor,
    notifyLocalMarkupsChanged: session.notifyLocalMarkupsChanged,
    broadcastMarkupDelta: session.broadcastMarkupDelta,
    dropFromOverlay: session.dropFromOverlay,
    onOwnerDelta: session.onOwnerDelta,
  };
}
