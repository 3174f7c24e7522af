// The header's participant pile with the share button, and the banner of a chat pin placement.
import type { CollabSessionView } from "../../markups/collab";
import { ParticipantPile } from "../../markups/collab/ParticipantPile";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { useDictionary } from "../../text/lang";
import styles from "./integrations.module.css";

export function IntegrationHeader({ collab, onShowAll, onShare }: { collab: CollabSessionView; onShowAll(): void; onShare(): void }) {
  const text = useDictionary().collab;
  if (!collab.available) return null;
  return (
    <span className={styles.header}>
      <ParticipantPile participants={collab.participants} localUserId={collab.localUserId} onShowAll={onShowAll} />
      <ShellButton size="sm" variant="secondary" icon="user" onClick={onShare}>
        {text.share.button}
      </ShellButton>
    </span>
  );
}

export function PinHintBanner({ text }: { text: string }) {
  return (
    <div className={styles.pinHint} role="status">
      {text}
    </div>
  );
}
