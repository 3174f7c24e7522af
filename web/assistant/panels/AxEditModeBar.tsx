import { Icon } from "../../core/ui/icon";
import { joinClasses } from "../../core/ui/join-classes";
import { Button } from "../../core/ui/scoped/Button";
import { useDictionary } from "../../text/lang";
import styles from "./assistant.module.css";

export interface AxEditModeBarProps {
  onDone(): void;
  tablet?: boolean;
}

export function AxEditModeBar({ onDone, tablet }: AxEditModeBarProps) {
  const text = useDictionary().ax1;
  return (
    <div className={joinClasses(styles.editBar, tablet && styles.tablet)} role="status">
      <Icon name="edit" size={16} />
      <span className={styles.editText}>
        <span>{text.editMode}</span>
        <span className={styles.editHint}>{text.editModeHint}</span>
      </span>
      <Button size="sm" variant="ai" onClick={onDone}>
        {text.doneEdit}
      </Button>
    </div>
  );
}
