import { useDictionary } from "../../../text/lang";
import { joinClasses } from "../join-classes";
import "./shell-kit.css";

export interface BrandMarkProps {
  size?: number;
  variant?: "tile" | "mono";
  pulse?: boolean;
}

const BARS = [
  { x: 14, y: 13, width: 4.4, height: 22 },
  { x: 14, y: 13, width: 20, height: 4.4 },
  { x: 14, y: 21.8, width: 15.5, height: 4.4 },
  { x: 14, y: 30.6, width: 20, height: 4.4 },
];

export function BrandMark({ size = 24, variant = "tile", pulse }: BrandMarkProps) {
  const tile = variant === "tile";
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 48 48"
      aria-hidden="true"
      focusable="false"
      className={joinClasses(tile && pulse && "sh-brand--pulse")}
    >
      {tile && <rect x="3" y="3" width="42" height="42" rx="13" fill="var(--a-500)" />}
      {BARS.map((bar, index) => (
        <rect
          key={index}
          {...bar}
          rx="2.2"
          fill={tile ? (index === 2 ? "var(--ai-300)" : "#ffffff") : "currentColor"}
        />
      ))}
    </svg>
  );
}

export function BrandMarkIcon({ size = 22 }: { size?: number }) {
  return <BrandMark size={size} variant="tile" />;
}

export function LoadingView({ label }: { label?: string }) {
  const fallback = useDictionary().shell.loading;
  return (
    <div className="sh-loading" role="status" aria-live="polite" aria-busy="true">
      <BrandMark size={56} pulse />
      <span>{label ?? fallback}</span>
    </div>
  );
}
