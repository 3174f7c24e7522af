// The questions tab: the answers to questions typed in the command bar, newest first.
import { Button } from "../../core/ui/scoped/Button";
import { IconButton } from "../../core/ui/scoped/IconButton";
import { useDictionary } from "../../text/lang";
import type { Answer } from "../types";
import shared from "./assistant.module.css";
import styles from "./qaLog.module.css";

export interface QaLogProps {
  answers: readonly Answer[];
  processing: boolean;
  onLocate(answer: Answer): void;
  onClear(): void;
}

export function QaLog({ answers, processing, onLocate, onClear }: QaLogProps) {
  const dictionary = useDictionary();
  const text = dictionary.axQa;
  const reading = (
    <p className={shared.busy} role="status">
      <span className={shared.spinner} aria-hidden="true" />
      {text.reading}
    </p>
  );
  if (answers.length === 0) return <div className={styles.log}>{processing ? reading : <p className={styles.empty}>{dictionary.aiPanel.qaEmpty}</p>}</div>;
  return (
    <div className={styles.log} aria-label={text.title}>
      {processing && reading}
      <ul className={styles.answers}>
        {[...answers].reverse().map((answer) => (
          <li key={answer.id} className={styles.answer}>
            <p className={styles.question}>{answer.question}</p>
            <p className={styles.answerText}>{answer.answer}</p>
            <span className={styles.meta}>
              <IconButton icon="pin" size="sm" label={text.showOnCanvas} onClick={() => onLocate(answer)} />
              {`· ${text.confidence} ${Math.round(answer.confidence * 100)}%`}
            </span>
          </li>
        ))}
      </ul>
      <Button size="sm" variant="ghost" onClick={onClear}>
        {text.clear}
      </Button>
    </div>
  );
}
