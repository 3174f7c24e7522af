import type { ButtonHTMLAttributes, ReactNode, Ref } from "react";
import { Icon, type IconName } from "../icon";
import { joinClasses } from "../join-classes";
import { Spinner } from "./Spinner";
import "./shell-kit.css";

export type ShellButtonVariant = "secondary" | "primary" | "ghost" | "ai" | "danger";

export interface ShellButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "type"> {
  variant?: ShellButtonVariant;
  size?: "sm" | "lg";
  block?: boolean;
  icon?: IconName;
  iconRight?: IconName;
  busy?: boolean;
  type?: "button" | "submit" | "reset";
  children?: ReactNode;
  ref?: Ref<HTMLButtonElement>;
}

export function ShellButton({
  variant = "secondary",
  size,
  block,
  icon,
  iconRight,
  busy,
  type = "button",
  disabled,
  className,
  children,
  ...rest
}: ShellButtonProps) {
  const iconSize = size === "sm" ? 15 : 17;
  return (
    <button
      {...rest}
      type={type}
      disabled={disabled || busy}
      aria-busy={busy || undefined}
      className={joinClasses("dv-btn", `dv-btn--${variant}`, size && `dv-btn--${size}`, block && "dv-btn--block", className)}
    >
      {busy ? <Spinner size={size === "sm" ? 13 : 14} /> : icon && <Icon name={icon} size={iconSize} />}
      {children}
      {iconRight && <Icon name={iconRight} size={iconSize} />}
    </button>
  );
}
