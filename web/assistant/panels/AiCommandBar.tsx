import { useState, type FormEvent } from "react";
import { Icon } from "../../core/ui/icon";
import { joinClasses } from "../../core/ui/join-classes";
import { IconButton } from "../../core/ui/scoped/IconButton";
import { useDictionary } from "../../text/lang";
import styles from "./assistant.module.css";

export interface AiCommandBarProps {
  onSubmit(text: string): void;
  tablet?: boolean;
}

/** One line to tell the AI what to do; the editor decides where the text goes. */
export function AiCommandBar({ onSubmit, tablet }: AiCommandBarProps) {
  const text = useDictionary().ax1;
  const [value, setValue] = useState("");
  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    const trimmed = value.trim();
    if (!trimmed) return;
    onSubmit(trimmed);
    setValue("");
  };
  return (
    <form role="search" className={joinClasses(styles.commandBar, tablet && styles.tablet)} onSubmit={submit}>
      <Icon name="sparkle" size={18} className={styles.commandIcon} />
      <input
        className={styles.commandInput}
        value={value}
        placeholder={text.commandPh}
        aria-label={text.commandPh}
        onChange={(event) => setValue(event.target.value)}
        enterKeyHint="send"
      />
      <IconButton icon="mic" label={text.commandMic} disabled />
      <IconButton icon="send" label={text.commandSend} variant="ai" disabled={!value.trim()} onClick={() => submit()} />
    </form>
  );
}
