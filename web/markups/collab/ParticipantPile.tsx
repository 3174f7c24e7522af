// Who is on the sheet: overlapping avatars in the editor's header; any click shows them all.
import { joinClasses } from "../../core/ui/join-classes";
import { useDictionary } from "../../text/lang";
import styles from "./collab.module.css";
import { avatarInitials, pileOrder, pileSplit } from "./participants";
import { useRoleLabel } from "./RoleFlagBadge";
import type { Participant } from "./session";

export interface ParticipantPileProps {
  participants: readonly Participant[];
  localUserId: string | null | undefined;
  max?: number;
  onShowAll(): void;
}

export function ParticipantPile({ participants, localUserId, max = 5, onShowAll }: ParticipantPileProps) {
  const text = useDictionary().collab;
  const roleLabel = useRoleLabel();
  const ordered = pileOrder(participants, localUserId);
  if (ordered.length === 0) return null;
  const { shown, rest } = pileSplit(ordered, max);
  return (
    <div className={styles.pile} role="group" aria-label={`${text.participants} ${ordered.length}`}>
      {shown.map((p, i) => {
        const me = p.userId === localUserId;
        return (
          <button
            key={p.userId}
            type="button"
            className={joinClasses(styles.avatar, me && styles.avatarMe)}
            style={{ background: p.color, zIndex: shown.length - i + 1 }}
            title={`${p.name}${me ? ` ${text.you}` : ""} · ${roleLabel(p.role)}`}
            data-me={me || undefined}
            onClick={onShowAll}
          >
            {avatarInitials(p.name)}
          </button>
        );
      })}
      {rest > 0 && (
        <button type="button" className={joinClasses(styles.avatar, styles.more)} style={{ zIndex: 1 }} title={text.participants} onClick={onShowAll}>
          +{rest}
        </button>
      )}
    </div>
  );
}
