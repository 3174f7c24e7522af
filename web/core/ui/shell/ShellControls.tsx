import type { ReactNode } from "react";
import { Icon, type IconName } from "../icon";
import { joinClasses } from "../join-classes";
import "./shell-kit.css";

export interface ShellToggleProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
  "aria-label"?: string;
}

export function ShellToggle({ checked, onChange, disabled, "aria-label": label }: ShellToggleProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      className="dv-toggle"
      onClick={() => onChange(!checked)}
    />
  );
}

export interface ShellSegmentedOption<V extends string> {
  value: V;
  label: string;
  icon?: IconName;
}

export interface ShellSegmentedProps<V extends string> {
  options: readonly ShellSegmentedOption<V>[];
  value: V;
  onChange: (value: V) => void;
  lg?: boolean;
}

export function ShellSegmented<V extends string>({ options, value, onChange, lg }: ShellSegmentedProps<V>) {
  return (
    <div className={joinClasses("dv-seg", lg && "dv-seg--lg")}>
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          className="dv-seg__btn"
          title={option.label}
          aria-pressed={option.value === value}
          onClick={() => onChange(option.value)}
        >
          {option.icon && <Icon name={option.icon} size={16} />}
          {option.label}
        </button>
      ))}
    </div>
  );
}

export interface ShellBadgeProps {
  variant?: "neutral" | "accent" | "info" | "ai";
  dot?: boolean;
  children?: ReactNode;
}

export function ShellBadge({ variant = "neutral", dot, children }: ShellBadgeProps) {
  return (
    <span className={`dv-badge dv-badge--${variant}`}>
      {dot && <span className="dv-badge__dot" aria-hidden="true" />}
      {children}
    </span>
  );
}
