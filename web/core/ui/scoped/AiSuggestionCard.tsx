import { useEffect, useState } from "react";
import { useDictionary } from "../../../text/lang";
import { joinClasses } from "../join-classes";
import { confidencePercent, confidenceTone, formatFigure, type AiMeasurementSuggestion } from "./ai-suggestion";
import styles from "./AiSuggestionCard.module.css";
import { Badge } from "./Badge";
import { Button } from "./Button";
import { IconButton } from "./IconButton";
import { TextField } from "./TextField";

export interface AiSuggestionCardProps {
  suggestion: AiMeasurementSuggestion;
  onAccept: () => void;
  onEdit: (value: number, unit: string) => void;
  onReject: () => void;
  /** Opens (or closes) the outline's vertices for editing on the canvas; no button without it. */
  onEditOutline?: () => void;
  outlineEditing?: boolean;
  className?: string;
}

export function AiSuggestionCard({ suggestion, onAccept, onEdit, onReject, onEditOutline, outlineEditing, className }: AiSuggestionCardProps) {
  const text = useDictionary().aiSuggestion;
  const { status, confidence, result, evidence, prompt } = suggestion;
  const settled = status === "accepted" || status === "rejected";
  const [editing, setEditing] = useState(false);
  const [valueText, setValueText] = useState(String(result.value));
  const [unit, setUnit] = useState(result.unit);
  useEffect(() => setValueText(String(result.value)), [result.value]);

  const pct = confidencePercent(confidence);
  const tone = confidenceTone(confidence);
  const cancel = () => {
    setEditing(false);
    setValueText(String(result.value));
    setUnit(result.unit);
  };
  const save = () => {
    const value = Number(valueText);
    if (valueText.trim() === "" || !Number.isFinite(value)) return;
    onEdit(value, unit);
    setEditing(false);
  };

  return (
    <section role="region" aria-label={text.region} className={joinClasses(styles.card, settled && styles.settled, className)}>
      <div className={styles.head}>
        <Badge variant="ai" leftIcon="sparkle">
          {text.badge}
        </Badge>
        {status === "accepted" && <Badge variant="success" className={styles.pill}>{text.accepted}</Badge>}
        {status === "rejected" && <Badge className={styles.pill}>{text.rejected}</Badge>}
        {status === "edited" && <Badge variant="ai" className={styles.pill}>{text.edited}</Badge>}
      </div>
      {prompt && <p className={styles.prompt}>“{prompt}”</p>}
      <div className={styles.figure}>
        <span className={styles.value}>{formatFigure(result.value)}</span>
        <span className={styles.unitText}>{result.unit}</span>
      </div>
      <div className={styles.confidence}>
        <div className={styles.confidenceRow}>
          <span>{text.confidence}</span>
          <span className="tnum">{pct}%</span>
        </div>
        <div
          className={styles.bar}
          role="progressbar"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={pct}
          aria-label={text.confidenceAria(pct)}
        >
          <div className={joinClasses(styles.fill, styles[tone])} style={{ width: `${pct}%` }} />
        </div>
      </div>
      <div className={styles.evidence}>
        {evidence.label} · {text.evidence(evidence.points.length)}
      </div>
      {!settled &&
        (editing ? (
          <div
            className={styles.editRow}
            onKeyDown={(event) => {
              if (event.key === "Enter") save();
              else if (event.key === "Escape") cancel();
            }}
          >
            <TextField
              label={text.value}
              type="number"
              step={0.01}
              size="sm"
              autoFocus
              value={valueText}
              onChange={(event) => setValueText(event.target.value)}
            />
            <TextField label={text.unit} size="sm" value={unit} onChange={(event) => setUnit(event.target.value)} />
            <Button size="sm" onClick={save}>
              {text.save}
            </Button>
            <Button size="sm" variant="ghost" onClick={cancel}>
              {text.cancel}
            </Button>
          </div>
        ) : (
          <div className={styles.actions}>
            <Button size="sm" variant="ai" leftIcon="check" onClick={onAccept}>
              {text.accept}
            </Button>
            <Button size="sm" variant="secondary" onClick={() => setEditing(true)}>
              {text.edit}
            </Button>
            {onEditOutline && (
              <Button size="sm" variant={outlineEditing ? "primary" : "secondary"} leftIcon="edit" aria-pressed={!!outlineEditing} onClick={onEditOutline}>
                {outlineEditing ? text.doneOutline : text.editOutline}
              </Button>
            )}
            <IconButton icon="close" label={text.reject} size="sm" onClick={onReject} />
          </div>
        ))}
    </section>
  );
}
