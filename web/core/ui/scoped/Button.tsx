import type { ButtonHTMLAttributes, ReactNode, Ref } from "react";
import { Icon, type IconName } from "../icon";
import { joinClasses } from "../join-classes";
import styles from "./Button.module.css";

export interface ButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "type"> {
  variant?: "primary" | "secondary" | "ghost" | "ai" | "danger";
  size?: "sm" | "md" | "lg";
  loading?: boolean;
  fullWidth?: boolean;
  leftIcon?: IconName;
  rightIcon?: IconName;
  type?: "button" | "submit" | "reset";
  ref?: Ref<HTMLButtonElement>;
  children?: ReactNode;
}

const GLYPH = { sm: 15, md: 17, lg: 18 } as const;

export function Button({
  variant = "primary",
  size = "md",
  loading,
  fullWidth,
  leftIcon,
  rightIcon,
  type = "button",
  disabled,
  className,
  children,
  ...rest
}: ButtonProps) {
  return (
    <button
      {...rest}
      type={type}
      disabled={disabled || loading}
      aria-busy={loading || undefined}
      className={joinClasses(
        styles.button,
        styles[variant],
        size !== "md" && styles[size],
        fullWidth && styles.fullWidth,
        loading && styles.loading,
        className,
      )}
    >
      <span className={styles.label}>
        {leftIcon && <Icon name={leftIcon} size={GLYPH[size]} />}
        {children}
        {rightIcon && <Icon name={rightIcon} size={GLYPH[size]} />}
      </span>
      {loading && <span className={styles.ring} aria-hidden="true" />}
    </button>
  );
}
