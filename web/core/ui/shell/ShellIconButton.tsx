import type { ButtonHTMLAttributes } from "react";
import { Icon, type IconName } from "../icon";
import { joinClasses } from "../join-classes";
import "./shell-kit.css";

export interface ShellIconButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "type"> {
  name: IconName;
  size?: number;
  lg?: boolean;
  active?: boolean;
  ai?: boolean;
  tip?: string;
  tipSide?: "top" | "bottom";
}

export function ShellIconButton({ name, size = 20, lg, active, ai, tip, tipSide, className, ...rest }: ShellIconButtonProps) {
  return (
    <button
      aria-label={tip}
      {...rest}
      type="button"
      aria-pressed={active === undefined ? undefined : active}
      className={joinClasses("dv-iconbtn", lg && "dv-iconbtn--lg", ai && "dv-iconbtn--ai", className)}
    >
      <Icon name={name} size={size} />
      {tip && (
        <span className={joinClasses("dv-tip", tipSide === "bottom" && "dv-tip--bottom")} aria-hidden="true">
          {tip}
        </span>
      )}
    </button>
  );
}
