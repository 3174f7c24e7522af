// A bare editor stand-in: one user's own markups, the save callbacks and the live session on
// one sheet, driven by the browser test through window.__nvTest.
import "../../../web/app/namespaces";
import { createClient } from "@supabase/supabase-js";
import { createMarkupCallbacks } from "../../../web/markups/callbacks";
import { countSheetMarkups, subscribeMarkupRows } from "../../../web/markups/collab/markupRows";
import { followRealtimeAuth, setRealtimeAuthFromSession } from "../../../web/markups/collab/realtimeAuth";
import { createCollabSession, type CollabSession } from "../../../web/markups/collab/session";
import { SheetCollabChannel } from "../../../web/markups/collab/sheetChannel";
import { newMarkupId, type Markup } from "../../../web/markups/markup";
import { createMarkupService } from "../../../web/markups/service";

export interface OpenOptions {
  apiUrl: string;
  key: string;
  email: string;
  password: string;
  projectId: string;
  sheetId: string;
  name: string;
  role: string;
}

let session: CollabSession | null = null;
let own: Markup[] = [];
let lastSaved: string[] = [];
let callbacks: ReturnType<typeof createMarkupCallbacks> | null = null;
let close: () => Promise<unknown> = async () => undefined;

const testHook = {
  async open(options: OpenOptions): Promise<string> {
    const client = createClient(options.apiUrl, options.key, { auth: { persistSession: false, autoRefreshToken: false } });
    const { data, error } = await client.auth.signInWithPassword({ email: options.email, password: options.password });
    if (error || !data.user) throw new Error(error?.message ?? "no user");
    const userId = data.user.id;
    const context = { currentSheetId: options.sheetId, viewedSheetId: options.sheetId, projectId: options.projectId, userId, online: true };
    callbacks = createMarkupCallbacks({ getContext: () => context, service: createMarkupService(client) });
    const loaded = await callbacks.onLoadMarkups();
    own = loaded.filter((m) => m.author === userId);
    lastSaved = own.map((m) => m.id);
    session = createCollabSession({
      openSheetChannel: (sheetId, me, handlers) => SheetCollabChannel(sheetId, me, handlers, client),
      subscribeRows: (sheetId, refetch) => subscribeMarkupRows(sheetId, refetch, client),
      countMarkups: (sheetId) => countSheetMarkups(sheetId, client),
      setAuth: () => setRealtimeAuthFromSession(client),
      followAuth: () => followRealtimeAuth(client),
    });
    session.update(
      { projectId: options.projectId, sheetId: options.sheetId, currentUserId: userId, name: options.name, role: options.role, color: "#2d6bff", members: [], loadMarkups: callbacks.onLoadMarkups },
      true,
    );
    close = async () => {
      session?.dispose();
      await client.removeAllChannels();
    };
    return userId;
  },
  add(label: string): string {
    const now = new Date();
    const markup = {
      id: newMarkupId(),
      type: "rect",
      source: "user",
      status: "active",
      pageIndex: 0,
      geometry: { type: "rect", points: [{ x: 10, y: 10 }, { x: 60, y: 40 }] },
      style: { stroke: "#e5484d" },
      label,
      createdAt: now,
      updatedAt: now,
    } as Markup;
    own = [...own, markup];
    session!.broadcastMarkupDelta([markup], []);
    return markup.id;
  },
  remove(id: string): void {
    own = own.filter((m) => m.id !== id);
    session!.broadcastMarkupDelta([], [id]);
  },
  async save(): Promise<void> {
    await callbacks!.onAutoShareMarkups(own, lastSaved);
    lastSaved = own.map((m) => m.id);
    session!.notifyLocalMarkupsChanged();
  },
  cursor(x: number, y: number): void {
    session!.broadcastCursor(x, y, 0);
  },
  view() {
    const state = session!.getState();
    return {
      overlayReady: state.overlayReady,
      online: state.participants.filter((p) => p.online).map((p) => p.userId).sort(),
      cursors: Object.fromEntries(state.participants.filter((p) => p.cursor).map((p) => [p.userId, p.cursor])),
      overlay: state.collabAnnotations.map((m) => m.id).sort(),
    };
  },
  close: () => close(),
};

declare global {
  interface Window {
    __nvTest?: typeof testHook;
  }
}

window.__nvTest = testHook;
document.title = "ready";
