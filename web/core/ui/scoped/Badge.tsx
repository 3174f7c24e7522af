import type { ReactNode } from "react";
import { Icon, type IconName } from "../icon";
import { joinClasses } from "../join-classes";
import styles from "./Overlay.module.css";

export interface BadgeProps {
  variant?: "default" | "ai" | "info" | "success" | "warning" | "danger";
  solid?: boolean;
  uppercase?: boolean;
  withDot?: boolean;
  leftIcon?: IconName;
  className?: string;
  children?: ReactNode;
}

const VARIANT = {
  default: undefined,
  ai: styles.badgeAi,
  info: styles.badgeInfo,
  success: styles.badgeSuccess,
  warning: styles.badgeWarning,
  danger: styles.badgeDanger,
} as const;

export function Badge({ variant = "default", solid, uppercase, withDot, leftIcon, className, children }: BadgeProps) {
  return (
    <span
      className={joinClasses(styles.badge, VARIANT[variant], solid && styles.badgeSolid, uppercase && styles.uppercase, className)}
    >
      {withDot && <span className={styles.dot} aria-hidden="true" />}
      {leftIcon && <Icon name={leftIcon} size={11} />}
      {children}
    </span>
  );
}
