// The AI bars floating over the canvas: the command bar centred near the bottom, and above it
// the edit bar while an AI outline is open for editing.
import { AiCommandBar } from "../../assistant/panels/AiCommandBar";
import { AxEditModeBar } from "../../assistant/panels/AxEditModeBar";
import { joinClasses } from "../../core/ui/join-classes";
import styles from "./AiCanvasBars.module.css";

export interface AiCanvasBarsProps {
  onCommand(text: string): void;
  editing: boolean;
  onDoneEditing(): void;
  tablet: boolean;
}

export function AiCanvasBars({ onCommand, editing, onDoneEditing, tablet }: AiCanvasBarsProps) {
  return (
    <>
      {editing && (
        <div className={joinClasses(styles.editBar, tablet && styles.editBarTablet)}>
          <AxEditModeBar onDone={onDoneEditing} tablet={tablet} />
        </div>
      )}
      <div className={joinClasses(styles.commandBar, tablet && styles.commandBarTablet)}>
        <AiCommandBar onSubmit={onCommand} tablet={tablet} />
      </div>
    </>
  );
}
