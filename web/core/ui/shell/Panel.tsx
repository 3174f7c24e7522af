import { useId, type CSSProperties, type ReactNode } from "react";
import { useDictionary } from "../../../text/lang";
import { joinClasses } from "../join-classes";
import { ShellIconButton } from "./ShellIconButton";
import "./shell-kit.css";

export interface PanelProps {
  title?: ReactNode;
  right?: ReactNode;
  onClose?: () => void;
  closeLabel?: string;
  footer?: ReactNode;
  className?: string;
  style?: CSSProperties;
  flush?: boolean;
  titleId?: string;
  children?: ReactNode;
}

export function Panel({ title, right, onClose, closeLabel, footer, className, style, flush, titleId, children }: PanelProps) {
  const fallbackId = useId();
  const kitTexts = useDictionary().kit;
  const headingId = titleId ?? fallbackId;
  const hasHead = title !== undefined || right !== undefined || onClose !== undefined;
  return (
    <section className={joinClasses("dv-panel", flush && "dv-panel--flush", className)} style={style}>
      {hasHead && (
        <header className="dv-panel__head">
          <h2 className="dv-panel__title" id={headingId}>
            {title}
          </h2>
          {right}
          {onClose && <ShellIconButton name="close" size={18} tip={closeLabel ?? kitTexts.close} tipSide="bottom" onClick={onClose} />}
        </header>
      )}
      <div className="dv-panel__body">{children}</div>
      {footer && <footer className="dv-panel__foot">{footer}</footer>}
    </section>
  );
}
