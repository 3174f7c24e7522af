import { useId, type InputHTMLAttributes, type ReactNode } from "react";
import { joinClasses } from "../join-classes";
import styles from "./Field.module.css";

export interface TextFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "size" | "prefix"> {
  label?: string;
  helpText?: string;
  errorText?: string;
  prefix?: ReactNode;
  suffix?: ReactNode;
  size?: "sm" | "md" | "lg";
}

export function TextField({ label, helpText, errorText, prefix, suffix, size = "md", required, disabled, id, className, ...rest }: TextFieldProps) {
  const fallback = useId();
  const fieldId = id ?? fallback;
  const describedBy = errorText ? `${fieldId}-error` : helpText ? `${fieldId}-help` : undefined;
  return (
    <div className={joinClasses(styles.field, className)}>
      {label && (
        <label className={styles.label} htmlFor={fieldId}>
          {label}
          {required && <span className={styles.required} aria-hidden="true">*</span>}
        </label>
      )}
      <div
        className={joinClasses(
          styles.control,
          size !== "md" && styles[size],
          errorText && styles.invalid,
          disabled && styles.disabled,
        )}
      >
        {prefix}
        <input
          {...rest}
          id={fieldId}
          required={required}
          disabled={disabled}
          aria-invalid={errorText ? true : undefined}
          aria-describedby={describedBy}
          className={styles.input}
        />
        {suffix}
      </div>
      {errorText ? (
        <span id={`${fieldId}-error`} className={styles.error}>
          {errorText}
        </span>
      ) : (
        helpText && (
          <span id={`${fieldId}-help`} className={styles.help}>
            {helpText}
          </span>
        )
      )}
    </div>
  );
}
