// The session's audit log: newest 200 entries, ids that never repeat within a page.
export type AuditAction = "session.join" | "session.leave" | "annotation.add" | "annotation.update" | "annotation.delete";

export interface AuditEntry {
  id: string;
  timestamp: number;
  userId: string;
  userName: string;
  action: AuditAction;
  detail?: string;
  targetId?: string;
}

export const AUDIT_LOG_CAP = 200;

let counter = 0;

function randomBase36(length: number): string {
  let out = "";
  while (out.length < length) out += Math.random().toString(36).slice(2);
  return out.slice(0, length);
}

export function newAuditEntry(
  now: number,
  userId: string,
  userName: string,
  action: AuditAction,
  detail?: string,
  targetId?: string,
): AuditEntry {
  counter += 1;
  const entry: AuditEntry = { id: `aud_${now}_${counter}_${randomBase36(6)}`, timestamp: now, userId, userName, action };
  if (detail !== undefined) entry.detail = detail;
  if (targetId !== undefined) entry.targetId = targetId;
  return entry;
}

export function appendAudit(log: readonly AuditEntry[], entries: readonly AuditEntry[]): AuditEntry[] {
  const next = [...log, ...entries];
  return next.length > AUDIT_LOG_CAP ? next.slice(next.length - AUDIT_LOG_CAP) : next;
}
