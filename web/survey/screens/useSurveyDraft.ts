// The screen's draft store: made once the page's offline store is open, told about the
// connection and a later field set, closed with the screen.
import { useEffect, useState, useSyncExternalStore } from "react";
import { broadcastDraftChannel, SurveyDraftStore, type DraftState, type DraftStoreOptions } from "../store/draftStore";
import { openSurveyStore, type SurveyStore } from "../store/offlineStore";

/** What the screen hands its draft store; the hook opens the offline store itself. */
export type DraftScope = Pick<DraftStoreOptions, "client" | "projectId" | "sheetId" | "round" | "set" | "online"> & { firstArea: string };

const idle = () => () => undefined;

export function useSurveyDraft(scope: DraftScope): { drafts: SurveyDraftStore | null; state: DraftState | null; store: SurveyStore | null } {
  const [store, setStore] = useState<SurveyStore | null>(null);
  const [drafts, setDrafts] = useState<SurveyDraftStore | null>(null);
  const { client, projectId, sheetId, round } = scope;

  useEffect(() => {
    let live = true;
    void openSurveyStore().then((s) => live && setStore(s));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!store) return;
    const made = new SurveyDraftStore({ store, client, projectId, sheetId, round, set: scope.set, online: scope.online, area: scope.firstArea, channel: broadcastDraftChannel() });
    setDrafts(made);
    void made.openArea(scope.firstArea);
    const hide = () => document.visibilityState === "hidden" && void made.flush();
    const pagehide = () => made.hide();
    document.addEventListener("visibilitychange", hide);
    window.addEventListener("pagehide", pagehide);
    return () => {
      document.removeEventListener("visibilitychange", hide);
      window.removeEventListener("pagehide", pagehide);
      void made.close();
    };
    // The connection, the field set and the first area reach the store below, never remake it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [store, client, projectId, sheetId, round]);

  useEffect(() => drafts?.setOnline(scope.online), [drafts, scope.online]);
  useEffect(() => drafts?.setFieldSet(scope.set), [drafts, scope.set]);

  const state = useSyncExternalStore(drafts?.subscribe ?? idle, () => drafts?.getState() ?? null);
  return { drafts, state, store };
}
