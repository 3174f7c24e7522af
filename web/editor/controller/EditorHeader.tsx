// The editor's top actions, left to right: badges, open and add, history, save, shortcut help,
// local-mode exit.
import { Icon } from "../../core/ui/icon";
import { Button } from "../../core/ui/scoped/Button";
import { IconButton } from "../../core/ui/scoped/IconButton";
import { useDictionary } from "../../text/lang";
import type { DrawingEditorProps } from "../contract";
import styles from "./editor.module.css";

interface EditorHeaderProps {
  props: DrawingEditorProps;
  localMode: boolean;
  readOnly: boolean;
  ready: boolean;
  canOpen: boolean;
  canUndo: boolean;
  canRedo: boolean;
  savingNow: boolean;
  helpOpen: boolean;
  onOpen(): void;
  onAdd(): void;
  onUndo(): void;
  onRedo(): void;
  onSave(): void;
  onToggleHelp(): void;
  onExitLocal(): void;
}

export function EditorHeader(h: EditorHeaderProps) {
  const d = useDictionary();
  const { props } = h;
  const badge =
    props.readOnlyReason === "offline" ? d.version.readonlyBadgeOffline
    : props.readOnlyReason === "share" ? d.version.readonlyBadgeShare
    : d.version.readonlyBadge;
  return (
    <>
      {h.localMode && (
        <span className={styles.badge} title={d.localMode.badgeHint}>
          <Icon name="lock" size={14} />
          {d.localMode.badge}
        </span>
      )}
      {h.readOnly && (
        <span className={styles.badge}>
          <Icon name="eye" size={14} />
          {badge}
        </span>
      )}
      {h.canOpen && (
        <Button variant="secondary" size="sm" leftIcon="folder" onClick={h.onOpen}>
          {h.localMode ? d.localMode.open : d.file.open}
        </Button>
      )}
      {h.ready && h.canOpen && (
        <Button variant="ghost" size="sm" leftIcon="plus" onClick={h.onAdd}>
          {d.file.add}
        </Button>
      )}
      {h.ready && !h.readOnly && (
        <>
          <IconButton icon="undo" label={`${d.shell.undo} (⌘Z)`} size="sm" disabled={!h.canUndo} onClick={h.onUndo} />
          <IconButton icon="redo" label={`${d.shell.redo} (⌘⇧Z)`} size="sm" disabled={!h.canRedo} onClick={h.onRedo} />
        </>
      )}
      {h.ready && !h.readOnly && !props.onPersistMarkups && (
        <Button variant="primary" size="sm" leftIcon="save" loading={h.savingNow} onClick={h.onSave}>
          {d.file.save}
        </Button>
      )}
      {h.ready && <IconButton icon="info" label={d.shortcuts.title} size="sm" active={h.helpOpen} onClick={h.onToggleHelp} />}
      {h.localMode && (
        <Button variant="ghost" size="sm" onClick={h.onExitLocal}>
          {d.localMode.exit}
        </Button>
      )}
    </>
  );
}
