import type { ButtonHTMLAttributes, Ref } from "react";
import { Icon, type IconName } from "../icon";
import { joinClasses } from "../join-classes";
import type { Side } from "../overlay/placement";
import styles from "./Button.module.css";
import { Tooltip } from "./Tooltip";

export interface IconButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "type"> {
  icon: IconName;
  label: string;
  size?: "sm" | "md" | "lg";
  active?: boolean;
  variant?: "default" | "ai";
  showTooltip?: boolean;
  tooltipSide?: Side;
  ref?: Ref<HTMLButtonElement>;
}

const GLYPH = { sm: 16, md: 20, lg: 22 } as const;

export function IconButton({
  icon,
  label,
  size = "md",
  active,
  variant = "default",
  showTooltip = true,
  tooltipSide = "bottom",
  className,
  ...rest
}: IconButtonProps) {
  const button = (
    <button
      {...rest}
      type="button"
      aria-label={label}
      title={showTooltip ? undefined : label}
      aria-pressed={active === undefined ? undefined : active}
      className={joinClasses(
        styles.iconButton,
        size === "sm" && styles.iconSm,
        size === "lg" && styles.iconLg,
        variant === "ai" && styles.iconAi,
        className,
      )}
    >
      <Icon name={icon} size={GLYPH[size]} />
    </button>
  );
  return showTooltip ? (
    <Tooltip content={label} side={tooltipSide}>
      {button}
    </Tooltip>
  ) : (
    button
  );
}
