// The live session at a glance: participants, the user's own permissions and the audit log.
import { joinClasses } from "../../core/ui/join-classes";
import { useDictionary } from "../../text/lang";
import type { EditorRoleFlags } from "../roleFlags";
import type { AuditAction, AuditEntry } from "./audit";
import styles from "./collab.module.css";
import { RoleFlagBadge } from "./RoleFlagBadge";
import type { Participant } from "./session";

export interface CollaborationPanelProps {
  available: boolean;
  active: boolean;
  participants: readonly Participant[];
  auditLog: readonly AuditEntry[];
  localUserId: string | null | undefined;
  permission: Readonly<EditorRoleFlags>;
}

const ACTION_KEYS = {
  "session.join": "join",
  "session.leave": "leave",
  "annotation.add": "annotationAdd",
  "annotation.update": "annotationEdit",
  "annotation.delete": "annotationDel",
} as const satisfies Record<AuditAction, string>;

const two = (n: number) => String(n).padStart(2, "0");
export const auditTime = (timestamp: number): string => {
  const at = new Date(timestamp);
  return `${two(at.getHours())}:${two(at.getMinutes())}`;
};

function OnlineDot({ online, text }: { online: boolean; text: { online: string; offline: string } }) {
  return <span className={joinClasses(styles.dot, online ? styles.on : styles.off)} title={online ? text.online : text.offline} />;
}

export function CollaborationPanel({ available, active, participants, auditLog, localUserId, permission }: CollaborationPanelProps) {
  const text = useDictionary().collab;
  if (!available) {
    return (
      <div className={styles.panel}>
        <p className={styles.subtitle}>{text.subtitle}</p>
        <h3 className={styles.sectionTitle}>{text.unavailableTitle}</h3>
        <p className={styles.message}>{text.unavailable}</p>
      </div>
    );
  }
  const flags = [
    [text.perms.edit, permission.canEdit],
    [text.perms.comment, permission.canComment],
    [text.perms.approve, permission.canApprove],
    [text.perms.manage, permission.canManage],
  ] as const;
  const newestFirst = [...auditLog].sort((a, b) => b.timestamp - a.timestamp);
  return (
    <div className={styles.panel}>
      <p className={styles.subtitle}>
        <span className={joinClasses(styles.dot, active ? styles.on : styles.off)} />
        {text.subtitle} · {active ? text.live : text.connecting}
      </p>
      <section className={styles.section}>
        <h3 className={styles.sectionTitle}>
          {text.participants} ({participants.length})
        </h3>
        {participants.map((p) => (
          <div key={p.userId} className={styles.row}>
            <span className={styles.dot} style={{ background: p.color }} />
            <span className={styles.name}>
              {p.name}
              {p.userId === localUserId && ` ${text.you}`}
            </span>
            <RoleFlagBadge role={p.role} />
            <OnlineDot online={p.online} text={text} />
          </div>
        ))}
      </section>
      <section className={styles.section}>
        <h3 className={styles.sectionTitle}>{text.permsTitle}</h3>
        <div className={styles.perms}>
          {flags.map(([label, on]) => (
            <span key={label} className={on ? undefined : styles.permOff} data-on={on}>
              {on ? "✓" : "✕"} {label}
            </span>
          ))}
        </div>
      </section>
      <section className={styles.section}>
        <h3 className={styles.sectionTitle}>
          {text.auditLog} ({auditLog.length})
        </h3>
        {newestFirst.length === 0 ? (
          <p className={styles.message}>{text.auditEmpty}</p>
        ) : (
          <ul className={styles.audit}>
            {newestFirst.map((entry) => (
              <li key={entry.id} className={styles.row}>
                <span className={styles.name}>
                  {entry.detail ? `${entry.userName}: ${entry.detail}` : text.actions[ACTION_KEYS[entry.action]](entry.userName)}
                </span>
                <span className={styles.time}>{auditTime(entry.timestamp)}</span>
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}
