// The notice of a missing right: why the action is not offered and what to do about it.
import type { ReactNode } from "react";
import { Icon, type IconName } from "../icon";
import { joinClasses } from "../join-classes";

export interface AccessNoticeProps {
  reason: string;
  variant?: "inline" | "bar" | "page";
  remedy?: string;
  /** The page variant's heading; the reason then follows it. */
  title?: string;
  icon?: IconName;
  action?: ReactNode;
  className?: string;
}

const ICON_SIZE = { inline: 13, bar: 14, page: 26 } as const;

export function AccessNotice({ reason, variant = "inline", remedy, title, icon = "lock", action, className }: AccessNoticeProps) {
  const glyph = <Icon name={icon} size={ICON_SIZE[variant]} />;
  if (variant === "page") {
    return (
      <div role="status" className={joinClasses("sh-access sh-access--page", className)}>
        {glyph}
        <h3 className="sh-access__title">{title ?? reason}</h3>
        {title && <p>{reason}</p>}
        {remedy && <p className="sh-access__remedy">{remedy}</p>}
        {action}
      </div>
    );
  }
  return (
    <div role="status" className={joinClasses(`sh-access sh-access--${variant}`, className)}>
      {glyph}
      <span>{reason}</span>
      {remedy && <span className="sh-access__remedy">{remedy}</span>}
    </div>
  );
}
