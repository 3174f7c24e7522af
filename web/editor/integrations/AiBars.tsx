// The AI command bar and, while an AI outline is open for editing, the edit bar: floating over
// the canvas (the command bar centred near the bottom, the edit bar above it) or, in the side
// panel's column, one after the other.
import { AiCommandBar } from "../../assistant/panels/AiCommandBar";
import { AxEditModeBar } from "../../assistant/panels/AxEditModeBar";
import { joinClasses } from "../../core/ui/join-classes";
import type { AiBarPlace } from "./aiBarPlace";
import styles from "./AiBars.module.css";

export interface AiBarsProps {
  place: AiBarPlace;
  onCommand(text: string): void;
  editing: boolean;
  onDoneEditing(): void;
  tablet: boolean;
}

export function AiBars({ place, onCommand, editing, onDoneEditing, tablet }: AiBarsProps) {
  const commandBar = <AiCommandBar onSubmit={onCommand} tablet={tablet} />;
  const editBar = editing && <AxEditModeBar onDone={onDoneEditing} tablet={tablet} />;
  if (place === "side")
    return (
      <>
        <div className={styles.inSidePanel}>{commandBar}</div>
        {editBar && <div className={styles.inSidePanel}>{editBar}</div>}
      </>
    );
  return (
    <>
      {editBar && <div className={joinClasses(styles.editBar, tablet && styles.editBarTablet)}>{editBar}</div>}
      <div className={joinClasses(styles.commandBar, tablet && styles.commandBarTablet)}>{commandBar}</div>
    </>
  );
}

/** As wide as the canvas region, for measuring it; takes no room and no pointer. */
export function AiBarsProbe({ probe }: { probe(node: HTMLElement | null): void }) {
  return <div ref={probe} className={styles.probe} aria-hidden="true" />;
}
