// A text box that offers members after "@" and records what was picked, so the caller can
// encode the picks into stored mentions when it sends.
import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { dictionaryFor } from "../../text/dictionary";
import type { Lang } from "../../text/language";
import {
  applyMentionPick,
  mentionDisplayName,
  mentionQueryAt,
  suggestMentions,
  withPick,
  type MentionCandidate,
  type MentionPick,
} from "./mentions";
import "./mentions.css";

export interface MentionInputProps {
  value: string;
  onChange: (value: string) => void;
  picks: readonly MentionPick[];
  onPicksChange: (picks: MentionPick[]) => void;
  members: readonly MentionCandidate[];
  currentUserId?: string | null;
  lang: Lang;
  placeholder?: string;
  disabled?: boolean;
  /** Ctrl or Cmd with Enter; with submitOnEnter also a plain Enter. */
  onSubmitShortcut?: () => void;
  submitOnEnter?: boolean;
  /** Where the suggestions open: below the field or above it. */
  align?: "down" | "up";
  rows?: number;
  className?: string;
}

const BLUR_CLOSE_MS = 120;

export function MentionInput(props: MentionInputProps) {
  const { value, onChange, picks, onPicksChange, members, currentUserId, onSubmitShortcut } = props;
  const text = dictionaryFor(props.lang).mention;
  const listId = useId();
  const field = useRef<HTMLTextAreaElement>(null);
  const blurTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const pendingCaret = useRef<number | null>(null);
  const [caret, setCaret] = useState(0);
  const [focused, setFocused] = useState(false);
  const [dismissed, setDismissed] = useState(false);
  const [highlight, setHighlight] = useState(0);

  const query = focused && !dismissed ? mentionQueryAt(value, caret) : null;
  const suggestions = query ? suggestMentions(members, query.query, currentUserId) : [];
  const active = suggestions.length > 0 ? highlight % suggestions.length : -1;
  const optionId = (index: number) => `${listId}-${index}`;

  useEffect(() => () => clearTimeout(blurTimer.current), []);
  useLayoutEffect(() => {
    const at = pendingCaret.current;
    if (at === null || !field.current) return;
    pendingCaret.current = null;
    field.current.focus();
    field.current.setSelectionRange(at, at);
  }, [value]);

  const trackCaret = () => {
    const at = field.current?.selectionStart ?? 0;
    if (at !== caret) {
      setCaret(at);
      setHighlight(0);
    }
  };
  const pick = (candidate: MentionCandidate) => {
    if (!query) return;
    const name = mentionDisplayName(candidate.name, candidate.id);
    const next = applyMentionPick(value, query.start, caret, name);
    pendingCaret.current = next.caret;
    setCaret(next.caret);
    setHighlight(0);
    onChange(next.text);
    onPicksChange(withPick(picks, { name, uuid: candidate.id }));
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    // Enter that ends a Hangul composition belongs to the input method, not to us.
    if (event.nativeEvent.isComposing) return;
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      onSubmitShortcut?.();
      return;
    }
    if (query) {
      if (suggestions.length > 0 && (event.key === "ArrowDown" || event.key === "ArrowUp")) {
        event.preventDefault();
        const step = event.key === "ArrowDown" ? 1 : -1;
        setHighlight((active + step + suggestions.length) % suggestions.length);
        return;
      }
      if (suggestions.length > 0 && (event.key === "Enter" || event.key === "Tab") && !event.shiftKey) {
        event.preventDefault();
        pick(suggestions[active]!);
        return;
      }
      if (event.key === "Escape") {
        // Closes the list only, not a drawer or dialog around the field.
        event.preventDefault();
        event.stopPropagation();
        setDismissed(true);
        return;
      }
    }
    if (props.submitOnEnter && event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      onSubmitShortcut?.();
    }
  };

  return (
    <div className={`mn-input ${props.className ?? ""}`}>
      <textarea
        ref={field}
        rows={props.rows ?? 2}
        value={value}
        placeholder={props.placeholder}
        aria-label={props.placeholder}
        disabled={props.disabled}
        aria-autocomplete="list"
        aria-controls={query ? listId : undefined}
        aria-activedescendant={active >= 0 ? optionId(active) : undefined}
        onChange={(event) => {
          setCaret(event.target.selectionStart ?? event.target.value.length);
          setDismissed(false);
          setHighlight(0);
          onChange(event.target.value);
        }}
        onSelect={trackCaret}
        onKeyDown={onKeyDown}
        onFocus={() => {
          clearTimeout(blurTimer.current);
          setFocused(true);
        }}
        onBlur={() => {
          clearTimeout(blurTimer.current);
          blurTimer.current = setTimeout(() => setFocused(false), BLUR_CLOSE_MS);
        }}
      />
      {query && (
        <div className={`mn-popup mn-popup--${props.align ?? "down"}`}>
          <ul id={listId} role="listbox" aria-label={text.listLabel} className="mn-list">
            {suggestions.map((candidate, index) => (
              <li
                key={candidate.id}
                id={optionId(index)}
                role="option"
                aria-selected={index === active}
                className="mn-option"
                // Keeps the focus in the field, so the pick lands at its caret.
                onMouseDown={(event) => event.preventDefault()}
                onMouseEnter={() => setHighlight(index)}
                onClick={() => pick(candidate)}
              >
                <span className="mn-option__name">@{candidate.name}</span>
                {(candidate.kind === "group" ? candidate.hint : candidate.email) && (
                  <span className="mn-option__meta">{candidate.kind === "group" ? candidate.hint : candidate.email}</span>
                )}
              </li>
            ))}
          </ul>
          {suggestions.length === 0 && <p className="mn-empty" role="status">{text.noMatches}</p>}
          <p className="mn-hint">{text.hint}</p>
        </div>
      )}
    </div>
  );
}
