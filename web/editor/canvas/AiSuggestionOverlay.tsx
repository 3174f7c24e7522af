// The AI area tool's open measurements as cards over the canvas's top-right corner: accept
// makes the outline an area markup, edit corrects its value or its vertices, reject drops it.
import type { Suggestion } from "../../assistant/types";
import { AiSuggestionCard } from "../../core/ui/scoped/AiSuggestionCard";
import { Badge } from "../../core/ui/scoped/Badge";
import { Spinner } from "../../core/ui/shell/Spinner";
import { SQM_PER_PYEONG } from "../../markups/measurement";
import { useDictionary } from "../../text/lang";
import styles from "./AiSuggestionOverlay.module.css";

const isPyeong = (unit: string) => unit === "평" || unit.toLowerCase() === "pyeong";

/** The value and unit a card shows: pyeong stays pyeong, anything else is square metres. */
export function displayedFigure(suggestion: Suggestion): { value: number; unit: string } {
  const { unit, valueInSqm } = suggestion.result;
  return isPyeong(unit) ? { value: valueInSqm / SQM_PER_PYEONG, unit: "평" } : { value: valueInSqm, unit: "㎡" };
}

/** A card's edit as the client keeps it: square metres and the text shown. */
export function editedFigure(value: number, unit: string): { valueInSqm: number; displayText: string } {
  return { valueInSqm: isPyeong(unit) ? value * SQM_PER_PYEONG : value, displayText: `${value.toFixed(2)} ${unit}` };
}

export interface AiSuggestionOverlayProps {
  suggestions: readonly Suggestion[];
  processing: boolean;
  onAccept(suggestion: Suggestion): void;
  onEdit(id: string, valueInSqm: number, displayText: string): void;
  onReject(id: string): void;
  /** The suggestion whose outline is open on the canvas, and the switch for it. */
  editingId?: string | null;
  onEditOutline?(id: string): void;
}

export function AiSuggestionOverlay({ suggestions, processing, onAccept, onEdit, onReject, editingId, onEditOutline }: AiSuggestionOverlayProps) {
  const text = useDictionary().ax;
  // An edited suggestion is still open: it keeps its card until it is accepted or rejected.
  const open = suggestions.filter((s) => s.status === "pending" || s.status === "edited");
  if (!processing && open.length === 0) return null;
  return (
    <div className={styles.overlay}>
      {processing && (
        <Badge variant="ai">
          <Spinner size={12} />
          <span role="status">{text.processing}</span>
        </Badge>
      )}
      {open.map((suggestion) => (
        <AiSuggestionCard
          key={suggestion.id}
          suggestion={{ ...suggestion, result: displayedFigure(suggestion) }}
          onAccept={() => onAccept(suggestion)}
          onEdit={(value, unit) => {
            const { valueInSqm, displayText } = editedFigure(value, unit);
            onEdit(suggestion.id, valueInSqm, displayText);
          }}
          onReject={() => onReject(suggestion.id)}
          {...(onEditOutline && { onEditOutline: () => onEditOutline(suggestion.id), outlineEditing: editingId === suggestion.id })}
        />
      ))}
    </div>
  );
}
