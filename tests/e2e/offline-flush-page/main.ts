// One tab of a user on a pinned sheet, saving as the editor does (online through the
// difference save, offline into the pin), with the shell's reconnection flush; driven by the
// browser test through window.__nvOffline.
import "../../../web/app/namespaces";
import { createClient } from "@supabase/supabase-js";
import { createMarkupCallbacks, type MarkupSheetContext } from "../../../web/markups/callbacks";
import { flushNotice, type FlushResult } from "../../../web/markups/offline/flush";
import { flushAllDirty, pageOfflineMarkups } from "../../../web/markups/offline/pageOffline";
import { getOfflinePinStore } from "../../../web/markups/offline/pinStore";
import { createReconnectWatch } from "../../../web/markups/offline/reconnect";
import { newMarkupId, type Markup } from "../../../web/markups/markup";
import { createMarkupService } from "../../../web/markups/service/markupService";

export interface OpenOptions {
  apiUrl: string;
  key: string;
  email: string;
  password: string;
  projectId: string;
  sheetId: string;
}

let own: Markup[] = [];
let lastSaved: string[] = [];
let callbacks: ReturnType<typeof createMarkupCallbacks>;
let context: MarkupSheetContext;
let watch: (online: boolean, userId: string | null) => void;
const rounds: FlushResult[][] = [];
let service: ReturnType<typeof createMarkupService>;

const describeOwn = () => own.map((m) => `${m.id}:${m.label}`).sort();

const testHook = {
  async open(options: OpenOptions): Promise<string> {
    const client = createClient(options.apiUrl, options.key, { auth: { persistSession: false, autoRefreshToken: false } });
    const { data, error } = await client.auth.signInWithPassword({ email: options.email, password: options.password });
    if (error || !data.user) throw new Error(error?.message ?? "no user");
    const userId = data.user.id;
    service = createMarkupService(client);
    context = { currentSheetId: options.sheetId, viewedSheetId: options.sheetId, projectId: options.projectId, userId, online: true };
    callbacks = createMarkupCallbacks({ getContext: () => context, service, offline: pageOfflineMarkups() });
    watch = createReconnectWatch((user) => {
      void getOfflinePinStore().then(async (store) => {
        rounds.push(store ? await flushAllDirty(store, service, user) : []);
      });
    });
    watch(true, userId);
    await testHook.load();
    return userId;
  },
  async load(): Promise<string[]> {
    own = (await callbacks.onLoadMarkups()).filter((m) => m.author === context.userId);
    lastSaved = own.map((m) => m.id);
    return describeOwn();
  },
  async pin(): Promise<string> {
    const store = (await getOfflinePinStore())!;
    const pin = await store.pinSheet({ id: context.currentSheetId!, name: "1층 평면도" }, { id: context.projectId!, name: "현장" }, {
      downloadFile: async () => new Blob([new TextEncoder().encode("%PDF-1.4\n%%EOF\n")]),
      loadMarkups: (sheetId) => service.listMarkups(sheetId),
    });
    return pin.status;
  },
  setOnline(online: boolean): void {
    context.online = online;
    watch(online, context.userId);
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
      author: context.userId!,
      createdAt: now,
      updatedAt: now,
    } as Markup;
    own = [...own, markup];
    return markup.id;
  },
  change(id: string, label: string): void {
    own = own.map((m) => (m.id === id ? { ...m, label, updatedAt: new Date(Math.max(Date.now(), m.updatedAt.valueOf() + 1)) } : m));
  },
  remove(id: string): void {
    own = own.filter((m) => m.id !== id);
  },
  async save(): Promise<void> {
    const save = context.online ? callbacks.onPersistMarkups : callbacks.onPersistOfflineMarkups;
    await save(own, lastSaved);
    lastSaved = own.map((m) => m.id);
  },
  /** Flush rounds so far, each with the notice the shell would show. */
  rounds: () => rounds.map((results) => ({ results, notice: flushNotice(results) })),
  async dirty(): Promise<string[]> {
    return (await (await getOfflinePinStore())!.listDirty()).map((mark) => mark.sheetId);
  },
  own: describeOwn,
};

declare global {
  interface Window {
    __nvOffline?: typeof testHook;
  }
}

window.__nvOffline = testHook;
document.title = "ready";
