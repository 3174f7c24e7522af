// The editor's frame: the top bar, the canvas region with its floating chrome, an optional
// bottom dock and the status bar.
import type { ReactNode } from "react";
import { Icon } from "../../core/ui/icon";
import { SegmentedControl } from "../../core/ui/scoped/SegmentedControl";
import { BrandMark } from "../../core/ui/shell/BrandMark";
import type { Lang } from "../../text/language";
import styles from "./chrome.module.css";

export interface EditorShellProps {
  floatingChrome?: ReactNode;
  canvas: ReactNode;
  statusBar: ReactNode;
  leadingNav?: ReactNode;
  topActions?: ReactNode;
  theme: "light" | "dark";
  onToggleTheme(): void;
  contrast: "normal" | "high";
  onToggleContrast(): void;
  lang: Lang;
  onLangChange?: (lang: Lang) => void;
  accountSlot?: ReactNode;
  labels: { brand: string; dark: string; light: string; highContrast: string; byline: string };
  bottomDock?: ReactNode;
  bottomDockHeight?: number;
  tablet?: boolean;
}

const LANG_OPTIONS = [
  { value: "ko", label: "KO" },
  { value: "en", label: "EN" },
] as const;

export function EditorShell(p: EditorShellProps) {
  const dark = p.theme === "dark";
  return (
    <div className={styles.shell} data-editor-shell="" data-tablet={p.tablet || undefined}>
      <header className={styles.topBar}>
        <span className={styles.brand}>
          <BrandMark size={34} />
          <span className={styles.brandText}>
            <strong>{p.labels.brand}</strong>
            <small className={styles.byline}>{p.labels.byline}</small>
          </span>
        </span>
        {p.leadingNav}
        <div className={styles.topTools}>
          {p.topActions}
          {p.onLangChange && <SegmentedControl aria-label="Language" options={LANG_OPTIONS} value={p.lang} onChange={p.onLangChange} />}
          <button
            type="button"
            className={styles.topToggle}
            aria-pressed={p.contrast === "high"}
            aria-label={p.labels.highContrast}
            title={p.labels.highContrast}
            onClick={p.onToggleContrast}
          >
            <Icon name="contrast" size={18} />
          </button>
          <button type="button" className={styles.topToggle} aria-label={dark ? p.labels.light : p.labels.dark} title={dark ? p.labels.light : p.labels.dark} onClick={p.onToggleTheme}>
            <Icon name={dark ? "sun" : "moon"} size={18} />
          </button>
          {p.accountSlot && (
            <>
              <span className={styles.separator} aria-hidden="true" />
              {p.accountSlot}
            </>
          )}
        </div>
      </header>
      <div className={styles.canvasRegion}>
        {p.canvas}
        {p.floatingChrome}
      </div>
      {p.bottomDock && (
        <div className={styles.bottomDock} style={{ height: p.bottomDockHeight ?? 280 }}>
          {p.bottomDock}
        </div>
      )}
      {p.statusBar}
    </div>
  );
}
