// A live collaboration session of one sheet as a plain store: who is there, their cursors,
// the other authors' markups (deltas at once, the table's state after each save) and an
// audit log. Channels, clock and loader are injected, so tests drive it with fake timers.
import { diagLog } from "../../core/diag/log";
import type { ProjectRole } from "../../core/identity/project-roles";
import type { Markup } from "../markup";
import { editorRoleFlags, type EditorRoleFlags } from "../roleFlags";
import { appendAudit, newAuditEntry, type AuditAction, type AuditEntry } from "./audit";
import type { CursorMessage, PresenceEntry, SheetChannelHandlers, SheetCollabHandle } from "./sheetChannel";

export interface CollabMember {
  userId: string;
  name: string;
  role: string;
  color: string;
}

export interface CollabContext extends Omit<CollabMember, "userId"> {
  projectId: string;
  sheetId: string;
  currentUserId: string;
  members: readonly CollabMember[];
  loadMarkups: () => Promise<Markup[]>;
}

export interface Participant extends CollabMember {
  online: boolean;
  lastActiveAt: number;
  cursor?: { x: number; y: number; pageIndex: number };
}

export interface CollabState {
  available: boolean;
  active: boolean;
  overlayReady: boolean;
  participants: Participant[];
  auditLog: AuditEntry[];
  myRole: string;
  permission: Readonly<EditorRoleFlags>;
  localUserId: string | null;
  collabAnnotations: Markup[];
  agentAnnotations: Markup[];
}

export type OwnerDeltaListener = (upserts: Markup[], deletes: string[]) => void;

export interface CollabClock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export interface CollabDeps {
  openSheetChannel(sheetId: string, me: PresenceEntry, handlers: SheetChannelHandlers): SheetCollabHandle;
  subscribeRows(sheetId: string, refetch: () => void): () => void;
  countMarkups(sheetId: string): Promise<number | null>;
  setAuth(): Promise<void>;
  followAuth(): () => void;
  clock?: CollabClock;
}

export const CURSOR_RENDER_MS = 50;
export const REFETCH_DEBOUNCE_MS = 250;
export const POLL_MS = 15_000;

export function cursorSendInterval(onlineCount: number): number {
  return onlineCount > 12 ? 150 : onlineCount > 6 ? 80 : 33;
}

const realClock: CollabClock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  setInterval: (run, ms) => setInterval(run, ms),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
};

interface IndexEntry {
  updatedAt: number;
  author: string;
}

// Everything that lives for one joined sheet; an await that finds another one current stops.
interface Live {
  sheetId: string;
  channel?: SheetCollabHandle;
  unsubscribeRows?: () => void;
  unfollowAuth?: () => void;
  refetchTimer?: unknown;
  renderTimer?: unknown;
  pollTimer?: unknown;
  cursors: Map<string, { x: number; y: number; pageIndex: number }>;
  roster: Set<string>;
  index: Map<string, IndexEntry>;
  lastCursorSend: number;
  lastRender: number;
  onlineCount: number;
  lastLoadedCount: number;
  peerDelta: boolean;
  agentSignature: string;
}

const timeOf = (markup: Markup) => {
  const ms = new Date(markup.updatedAt).getTime();
  return Number.isFinite(ms) ? ms : 0;
};

const peopleOf = (ctx: CollabContext | null) => (ctx ? JSON.stringify([ctx.name, ctx.role, ctx.color, ctx.members]) : "");

function agentSignature(markups: readonly Markup[]): string {
  return markups
    .map((m) => `${m.id}:${timeOf(m)}`)
    .sort()
    .join("|");
}

export function createCollabSession(deps: CollabDeps) {
  const clock = deps.clock ?? realClock;
  const listeners = new Set<() => void>();
  const ownerDeltaListeners = new Set<OwnerDeltaListener>();
  let context: CollabContext | null = null;
  let startedKey: string | null = null;
  let peopleKey = "";
  let live: Live | null = null;
  let presence: PresenceEntry[] = [];
  const directory = new Map<string, CollabMember>();
  let state: CollabState = emptyState(null);

  function emptyState(ctx: CollabContext | null): CollabState {
    const myRole = ctx?.role ?? "viewer";
    return {
      available: ctx !== null,
      active: false,
      overlayReady: false,
      participants: [],
      auditLog: [],
      myRole,
      permission: editorRoleFlags(myRole as ProjectRole),
      localUserId: ctx?.currentUserId ?? null,
      collabAnnotations: [],
      agentAnnotations: [],
    };
  }

  function publish(patch: Partial<CollabState>) {
    state = { ...state, ...patch };
    for (const listener of [...listeners]) listener();
  }

  const nameOf = (userId: string) => directory.get(userId)?.name || userId.slice(0, 8);
  const audit = (action: AuditAction, userId: string, detail?: string, targetId?: string) =>
    newAuditEntry(clock.now(), userId, nameOf(userId), action, detail, targetId);

  function participants(): { list: Participant[]; online: number } {
    if (!live || !context) return { list: [], online: 1 };
    const now = clock.now();
    const me = context.currentUserId;
    const inPresence = new Set(presence.map((p) => p.userId));
    const byUser = new Map<string, Participant>();
    for (const member of context.members) {
      byUser.set(member.userId, { ...member, online: inPresence.has(member.userId) || member.userId === me, lastActiveAt: now });
    }
    for (const entry of presence) byUser.set(entry.userId, { ...entry, online: true, lastActiveAt: now });
    byUser.set(me, { userId: me, name: context.name, role: context.role, color: context.color, online: true, lastActiveAt: now });
    const list = [...byUser.values()].map((p) => {
      const cursor = p.online ? live!.cursors.get(p.userId) : undefined;
      return cursor ? { ...p, cursor } : p;
    });
    return { list, online: Math.max(1, list.filter((p) => p.online).length) };
  }

  function renderParticipants() {
    if (!live) return;
    const { list, online } = participants();
    live.onlineCount = online;
    publish({ participants: list });
  }

  function seedDirectory(ctx: CollabContext) {
    directory.clear();
    for (const member of ctx.members) directory.set(member.userId, member);
    directory.set(ctx.currentUserId, { userId: ctx.currentUserId, name: ctx.name, role: ctx.role, color: ctx.color });
  }

  async function refetch(session: Live, seed: boolean) {
    const ctx = context;
    if (!ctx) return;
    let markups: Markup[];
    try {
      markups = await ctx.loadMarkups();
    } catch {
      diagLog("warn", "collab", "overlay 조회 실패 — 이전 오버레이 유지");
      return;
    }
    if (live !== session) return;
    const me = ctx.currentUserId;
    session.lastLoadedCount = markups.length;
    const foreign = markups.filter((m) => m.author && m.author !== me);
    const agent = markups.filter((m) => (!m.author || m.author === me) && m.createdByAgentId);
    const patch: Partial<CollabState> = {};
    const signature = agentSignature(agent);
    if (signature !== session.agentSignature) {
      session.agentSignature = signature;
      patch.agentAnnotations = agent;
      diagLog("info", "collab", "AI 마크업 슬라이스 갱신", { count: agent.length });
    }
    const index = new Map(foreign.map((m) => [m.id, { updatedAt: timeOf(m), author: m.author! }]));
    const old = session.index;
    let differs = index.size !== old.size;
    const entries: AuditEntry[] = [];
    for (const [id, entry] of index) {
      const before = old.get(id);
      if (!before) {
        differs = true;
        if (!seed) entries.push(audit("annotation.add", entry.author, "마크업 추가", id));
      } else if (before.updatedAt !== entry.updatedAt) {
        differs = true;
        if (!seed) entries.push(audit("annotation.update", entry.author, "마크업 수정", id));
      }
    }
    if (!seed) {
      for (const [id, entry] of old) if (!index.has(id)) entries.push(audit("annotation.delete", entry.author, "마크업 삭제", id));
    }
    session.index = index;
    diagLog("info", "collab", seed ? "overlay 시드" : "overlay 재조회", { foreign: foreign.length, agent: agent.length });
    if (differs) patch.collabAnnotations = foreign;
    if (entries.length) patch.auditLog = appendAudit(state.auditLog, entries);
    if (Object.keys(patch).length) publish(patch);
  }

  function scheduleRefetch(session: Live) {
    if (live !== session) return;
    if (session.refetchTimer !== undefined) clock.clearTimeout(session.refetchTimer);
    session.refetchTimer = clock.setTimeout(() => {
      session.refetchTimer = undefined;
      void refetch(session, false);
    }, REFETCH_DEBOUNCE_MS);
  }

  function onPresence(session: Live, entries: PresenceEntry[]) {
    if (live !== session || !context) return;
    const byUser = new Map<string, PresenceEntry>();
    for (const entry of entries) byUser.set(entry.userId, entry);
    for (const entry of byUser.values()) directory.set(entry.userId, { ...entry });
    const me = context.currentUserId;
    const online = new Set([...byUser.keys(), me]);
    const entriesToLog: AuditEntry[] = [];
    for (const userId of online) if (userId !== me && !session.roster.has(userId)) entriesToLog.push(audit("session.join", userId, "도면 입장"));
    for (const userId of session.roster) if (!online.has(userId)) entriesToLog.push(audit("session.leave", userId, "도면 나감"));
    for (const userId of session.cursors.keys()) if (!online.has(userId)) session.cursors.delete(userId);
    session.roster = online;
    presence = [...byUser.values()];
    diagLog("info", "collab", "presence 동기화", { online: online.size });
    if (entriesToLog.length) publish({ auditLog: appendAudit(state.auditLog, entriesToLog) });
    renderParticipants();
  }

  function onCursor(session: Live, cursor: CursorMessage) {
    if (live !== session || !context || cursor.userId === context.currentUserId) return;
    session.cursors.set(cursor.userId, { x: cursor.x, y: cursor.y, pageIndex: cursor.pageIndex });
    const since = clock.now() - session.lastRender;
    if (since >= CURSOR_RENDER_MS) {
      session.lastRender = clock.now();
      renderParticipants();
    } else if (session.renderTimer === undefined) {
      session.renderTimer = clock.setTimeout(() => {
        session.renderTimer = undefined;
        if (live !== session) return;
        session.lastRender = clock.now();
        renderParticipants();
      }, CURSOR_RENDER_MS - since);
    }
  }

  /**
   * Changes of markups the sender did not author count only from an owner, by the members
   * list (presence is what peers say of themselves). Such a change of the user's own markups
   * goes to the editor's store; of a third author's, into the overlay under that author.
   */
  function onMarkupOps(session: Live, userId: string, upserts: Markup[], deletes: string[]) {
    if (live !== session || !context || userId === context.currentUserId) return;
    if (upserts.length === 0 && deletes.length === 0) return;
    session.peerDelta = true;
    const me = context.currentUserId;
    const senderIsOwner = context.members.some((m) => m.userId === userId && m.role === "owner");
    const mine: { upserts: Markup[]; deletes: string[] } = { upserts: [], deletes: [] };
    const entries: AuditEntry[] = [];
    const overlay = new Map(state.collabAnnotations.map((m) => [m.id, m]));
    for (const upsert of upserts) {
      const author = session.index.get(upsert.id)?.author ?? (upsert.author || userId);
      if (author !== userId && !senderIsOwner) continue;
      if (author === me) {
        mine.upserts.push({ ...upsert, author: me });
        continue;
      }
      const markup: Markup = { ...upsert, author, visibility: "published" };
      entries.push(
        session.index.has(markup.id)
          ? audit("annotation.update", userId, "마크업 수정", markup.id)
          : audit("annotation.add", userId, "마크업 추가", markup.id),
      );
      overlay.set(markup.id, markup);
      session.index.set(markup.id, { updatedAt: timeOf(markup), author });
    }
    for (const id of deletes) {
      const entry = session.index.get(id);
      if (!entry) {
        if (senderIsOwner) mine.deletes.push(id);
        continue;
      }
      if (entry.author !== userId && !senderIsOwner) continue;
      entries.push(audit("annotation.delete", userId, "마크업 삭제", id));
      overlay.delete(id);
      session.index.delete(id);
    }
    diagLog("info", "collab", "markup-ops 적용(overlay 증분)", { upserts: upserts.length, deletes: deletes.length });
    if (entries.length) publish({ collabAnnotations: [...overlay.values()], auditLog: appendAudit(state.auditLog, entries) });
    if (mine.upserts.length || mine.deletes.length) for (const listener of [...ownerDeltaListeners]) listener(mine.upserts, mine.deletes);
  }

  async function poll(session: Live) {
    if (live !== session) return;
    if (!session.peerDelta) {
      const count = await deps.countMarkups(session.sheetId);
      if (live !== session) return;
      if (typeof count === "number" && count === session.lastLoadedCount) return;
    }
    session.peerDelta = false;
    await refetch(session, false);
  }

  async function join(ctx: CollabContext) {
    if (live) return;
    const session: Live = {
      sheetId: ctx.sheetId,
      cursors: new Map(),
      roster: new Set([ctx.currentUserId]),
      index: new Map(),
      lastCursorSend: -Infinity,
      lastRender: -Infinity,
      onlineCount: 1,
      lastLoadedCount: -1,
      peerDelta: false,
      agentSignature: "",
    };
    live = session;
    seedDirectory(ctx);
    publish({ active: true, auditLog: appendAudit(state.auditLog, [audit("session.join", ctx.currentUserId, "도면 입장")]) });
    diagLog("info", "collab", "세션 자동참여(active=true)");
    renderParticipants();
    await deps.setAuth();
    if (live !== session) return;
    session.unfollowAuth = deps.followAuth();
    await refetch(session, true);
    if (live !== session) return;
    publish({ overlayReady: true });
    diagLog("info", "collab", "overlay 준비됨(overlayReady=true)");
    const me: PresenceEntry = { userId: ctx.currentUserId, name: ctx.name, role: ctx.role, color: ctx.color };
    session.channel = deps.openSheetChannel(ctx.sheetId, me, {
      onPresence: (entries) => onPresence(session, entries),
      onCursor: (cursor) => onCursor(session, cursor),
      onMarkupsDirty: () => scheduleRefetch(session),
      onMarkupOps: (userId, upserts, deletes) => onMarkupOps(session, userId, upserts, deletes),
    });
    session.unsubscribeRows = deps.subscribeRows(ctx.sheetId, () => scheduleRefetch(session));
    session.pollTimer = clock.setInterval(() => void poll(session), POLL_MS);
  }

  function teardown() {
    const session = live;
    if (!session) return;
    diagLog("info", "collab", "세션 종료(teardown)");
    live = null;
    if (session.refetchTimer !== undefined) clock.clearTimeout(session.refetchTimer);
    if (session.renderTimer !== undefined) clock.clearTimeout(session.renderTimer);
    if (session.pollTimer !== undefined) clock.clearInterval(session.pollTimer);
    session.channel?.leave();
    session.unsubscribeRows?.();
    session.unfollowAuth?.();
    session.cursors.clear();
    session.roster.clear();
    session.index.clear();
    presence = [];
    directory.clear();
    state = emptyState(context);
    for (const listener of [...listeners]) listener();
  }

  return {
    getState: (): CollabState => state,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    /** Follows the editor: a new sheet, user or online flag tears the session down first. */
    update(next: CollabContext | null, online: boolean | undefined) {
      context = next;
      const key = next && online !== false ? `${next.sheetId}\n${next.currentUserId}` : null;
      if (key !== startedKey) {
        teardown();
        startedKey = key;
        peopleKey = peopleOf(next);
        state = emptyState(next);
        for (const listener of [...listeners]) listener();
        if (next && key) void join(next);
        return;
      }
      const base = emptyState(next);
      if (state.available !== base.available || state.myRole !== base.myRole || state.localUserId !== base.localUserId) {
        publish({ available: base.available, myRole: base.myRole, permission: base.permission, localUserId: base.localUserId });
      }
      // Callers may pass a new but equal context on every render.
      const people = peopleOf(next);
      if (next && live && people !== peopleKey) {
        peopleKey = people;
        for (const member of next.members) if (!directory.has(member.userId)) directory.set(member.userId, member);
        renderParticipants();
      }
    },
    broadcastCursor(x: number, y: number, pageIndex: number) {
      const session = live;
      if (!session?.channel) return;
      const now = clock.now();
      if (now - session.lastCursorSend < cursorSendInterval(session.onlineCount)) return;
      session.lastCursorSend = now;
      session.channel.sendCursor(x, y, pageIndex);
    },
    notifyLocalMarkupsChanged() {
      live?.channel?.sendMarkupsDirty();
    },
    broadcastMarkupDelta(upserts: readonly Markup[], deletes: readonly string[]) {
      live?.channel?.sendMarkupOps(upserts, deletes);
    },
    /** An owner's changes of the user's own markups, received from a peer. */
    onOwnerDelta(listener: OwnerDeltaListener): () => void {
      ownerDeltaListeners.add(listener);
      return () => ownerDeltaListeners.delete(listener);
    },
    dropFromOverlay(ids: readonly string[]) {
      const session = live;
      if (!session) return;
      const gone = new Set(ids);
      for (const id of ids) session.index.delete(id);
      const kept = state.collabAnnotations.filter((m) => !gone.has(m.id));
      if (kept.length !== state.collabAnnotations.length) publish({ collabAnnotations: kept });
    },
    dispose() {
      teardown();
      startedKey = null;
      context = null;
      listeners.clear();
      ownerDeltaListeners.clear();
    },
  };
}

export type CollabSession = ReturnType<typeof createCollabSession>;
