import { useEffect, useId, useState, type ChangeEvent } from "react";
import { useDictionary } from "../../../text/lang";
import { Icon } from "../icon";
import { joinClasses } from "../join-classes";
import styles from "./Field.module.css";
import { parseTyped, stepNumber } from "./number-steps";

export interface NumberInputProps {
  label?: string;
  unit?: string;
  value: number;
  onValueChange: (value: number) => void;
  onChange?: (event: ChangeEvent<HTMLInputElement>) => void;
  min?: number;
  max?: number;
  step?: number;
  precision?: number;
  showSteppers?: boolean;
  disabled?: boolean;
  id?: string;
}

export function NumberInput({
  label,
  unit,
  value,
  onValueChange,
  onChange,
  min,
  max,
  step = 1,
  precision,
  showSteppers = true,
  disabled,
  id,
}: NumberInputProps) {
  const texts = useDictionary().kit;
  const fallback = useId();
  const fieldId = id ?? fallback;
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  const bounds = { min, max };

  return (
    <div className={styles.field}>
      {label && (
        <label className={styles.label} htmlFor={fieldId}>
          {label}
        </label>
      )}
      <div className={joinClasses(styles.control, disabled && styles.disabled)}>
        <input
          id={fieldId}
          className={joinClasses(styles.input, styles.numeric)}
          inputMode="decimal"
          value={text}
          disabled={disabled}
          onChange={(event) => {
            onChange?.(event);
            setText(event.target.value);
            const parsed = parseTyped(event.target.value, bounds);
            if (parsed !== undefined) onValueChange(parsed);
          }}
          // Clamped or unreadable text is not what the field holds: leaving shows the value.
          onBlur={() => setText(String(value))}
        />
        {unit && <span className={styles.unit}>{unit}</span>}
        {showSteppers && (
          <span className={styles.steppers}>
            <button
              type="button"
              className={styles.stepper}
              aria-label={texts.increase}
              disabled={disabled || (max !== undefined && value >= max)}
              onClick={() => onValueChange(stepNumber(value, step, precision, bounds))}
            >
              <Icon name="chevDown" size={12} style={{ transform: "rotate(180deg)" }} />
            </button>
            <button
              type="button"
              className={styles.stepper}
              aria-label={texts.decrease}
              disabled={disabled || (min !== undefined && value <= min)}
              onClick={() => onValueChange(stepNumber(value, -step, precision, bounds))}
            >
              <Icon name="chevDown" size={12} />
            </button>
          </span>
        )}
      </div>
    </div>
  );
}
