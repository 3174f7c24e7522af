export { setRealtimeAuthFromSession, followRealtimeAuth } from "./realtimeAuth";
export { SheetCollabChannel, sheetChannelName, type PresenceEntry, type CursorMessage, type SheetChannelHandlers, type SheetCollabHandle } from "./sheetChannel";
export { subscribeMarkupRows, subscribeSheetMarkupCounts, countSheetMarkups } from "./markupRows";
export { validateWireMarkup } from "./wire";
export { createCollabSession, type CollabContext, type CollabMember, type CollabState, type CollabDeps, type Participant } from "./session";
export { useCollabSession, pageCollabDeps, type CollabSessionView } from "./useCollabSession";
export type { AuditEntry, AuditAction } from "./audit";
