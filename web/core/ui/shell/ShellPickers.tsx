// The kit's file picker and colour swatches: the browser's own file and colour inputs show
// texts in the browser's language and a look of their own.
import { useRef, type ReactNode } from "react";
import { useDictionary } from "../../../text/lang";
import { Icon, type IconName } from "../icon";
import { joinClasses } from "../join-classes";
import "./shell-kit.css";

export interface ShellFilePickerProps {
  onFiles: (files: File[]) => void;
  accept?: string;
  multiple?: boolean;
  disabled?: boolean;
  /** The button's text; "파일 선택" when absent. */
  children?: ReactNode;
  /** The chosen file's name beside the button; hidden when undefined. */
  fileName?: string | null;
  icon?: IconName;
  id?: string;
  "aria-label"?: string;
  "data-testid"?: string;
}

export function ShellFilePicker(props: ShellFilePickerProps) {
  const texts = useDictionary().kit;
  const input = useRef<HTMLInputElement>(null);
  return (
    <span className={joinClasses("sh-file", props.disabled && "sh-file--disabled")}>
      <label className="dv-btn dv-btn--secondary dv-btn--sm sh-file__button">
        <input
          ref={input}
          id={props.id}
          type="file"
          className="sh-file__input"
          accept={props.accept}
          multiple={props.multiple}
          disabled={props.disabled}
          aria-label={props["aria-label"]}
          data-testid={props["data-testid"]}
          onChange={(event) => {
            const files = [...(event.target.files ?? [])];
            // Cleared so that choosing the same file again is a change too.
            event.target.value = "";
            if (files.length > 0) props.onFiles(files);
          }}
        />
        <Icon name={props.icon ?? "folder"} size={15} />
        {props.children ?? texts.chooseFile}
      </label>
      {props.fileName !== undefined && (
        <span className={joinClasses("sh-file__name", !props.fileName && "sh-file__name--none")}>{props.fileName || texts.noFile}</span>
      )}
    </span>
  );
}

/** The kit's named colours, readable on both themes; tag and group defaults are among them. */
export const SWATCH_COLOURS = {
  gray: "#6b7280",
  violet: "#6e56cf",
  blue: "#2563eb",
  teal: "#0d9488",
  green: "#0a865d",
  amber: "#d97706",
  red: "#dc2626",
  pink: "#db2777",
  brown: "#92400e",
} as const;

export interface ShellColourSwatchesProps {
  value: string;
  onChange: (value: string) => void;
  label: string;
  disabled?: boolean;
}

const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

/** A radio group of colour dots; arrow keys move the choice like any radio group. */
export function ShellColourSwatches({ value, onChange, label, disabled }: ShellColourSwatchesProps) {
  const names = useDictionary().kit.colours;
  const colours = (Object.keys(SWATCH_COLOURS) as (keyof typeof SWATCH_COLOURS)[]).map((id) => ({ value: SWATCH_COLOURS[id], label: names[id] }));
  const chosen = Math.max(0, colours.findIndex((c) => same(c.value, value)));
  const group = useRef<HTMLDivElement>(null);
  const move = (step: number) => {
    const next = (chosen + step + colours.length) % colours.length;
    onChange(colours[next]!.value);
    group.current?.querySelectorAll<HTMLButtonElement>("button")[next]?.focus();
  };
  return (
    <div
      ref={group}
      className="sh-swatches"
      role="radiogroup"
      aria-label={label}
      onKeyDown={(event) => {
        const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[event.key];
        if (step === undefined) return;
        event.preventDefault();
        move(step);
      }}
    >
      {colours.map((colour, index) => (
        <button
          key={colour.value}
          type="button"
          role="radio"
          className="sh-swatch"
          style={{ background: colour.value }}
          aria-checked={index === chosen && same(colour.value, value)}
          aria-label={colour.label}
          title={colour.label}
          tabIndex={index === chosen ? 0 : -1}
          disabled={disabled}
          onClick={() => onChange(colour.value)}
        >
          <Icon name="checkSm" size={14} sw={2.4} />
        </button>
      ))}
    </div>
  );
}
