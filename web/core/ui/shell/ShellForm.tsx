import type { InputHTMLAttributes, KeyboardEvent, ReactNode } from "react";
import { Icon, type IconName } from "../icon";
import { joinClasses } from "../join-classes";
import "./shell-kit.css";

export interface FieldProps {
  label?: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  htmlFor?: string;
  children: ReactNode;
}

export function Field({ label, hint, error, htmlFor, children }: FieldProps) {
  return (
    <div className="sh-field">
      {label && (
        <label className="sh-field__label" htmlFor={htmlFor}>
          {label}
        </label>
      )}
      {children}
      {error ? <span className="sh-field__error">{error}</span> : hint && <span className="sh-field__hint">{hint}</span>}
    </div>
  );
}

export interface ShellInputProps extends InputHTMLAttributes<HTMLInputElement> {
  icon?: IconName;
  iconRight?: IconName;
  onEnter?: () => void;
}

/** Enter while a Korean syllable is still being composed belongs to the input method. */
export function isComposing(event: KeyboardEvent): boolean {
  return event.nativeEvent.isComposing || event.keyCode === 229;
}

// aria-invalid arrives as a boolean or as its attribute text, "false" included.
const isInvalid = (value: InputHTMLAttributes<HTMLInputElement>["aria-invalid"]) => value === true || value === "true";

export function ShellInput({ icon, iconRight, onEnter, onKeyDown, className, ...rest }: ShellInputProps) {
  return (
    <div className={joinClasses("sh-input", isInvalid(rest["aria-invalid"]) && "sh-input--invalid", className)}>
      {icon && <Icon name={icon} size={17} />}
      <input
        {...rest}
        onKeyDown={(event) => {
          onKeyDown?.(event);
          if (event.key === "Enter" && onEnter && !event.defaultPrevented && !isComposing(event)) onEnter();
        }}
      />
      {iconRight && <Icon name={iconRight} size={17} />}
    </div>
  );
}

export interface ShellSelectProps<V extends string> {
  value: V;
  onChange: (value: V) => void;
  options: readonly { value: V; label: string }[];
  disabled?: boolean;
  label?: string;
  id?: string;
}

export function ShellSelect<V extends string>({ value, onChange, options, disabled, label, id }: ShellSelectProps<V>) {
  return (
    <div className="sh-select">
      <select
        id={id}
        value={value}
        disabled={disabled}
        aria-label={label}
        onChange={(event) => onChange(event.target.value as V)}
      >
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
      <Icon name="chevDown" size={15} className="sh-select__caret" />
    </div>
  );
}

export interface EmptyStateProps {
  icon?: IconName;
  title: ReactNode;
  body?: ReactNode;
  action?: ReactNode;
}

export function EmptyState({ icon = "folder", title, body, action }: EmptyStateProps) {
  return (
    <div className="sh-empty">
      <div className="sh-empty__icon">
        <Icon name={icon} size={28} />
      </div>
      <h3 className="sh-empty__title">{title}</h3>
      {body && <p className="sh-empty__body">{body}</p>}
      {action}
    </div>
  );
}
