import { useEffect, useId, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useDictionary } from "../../../text/lang";
import { Icon } from "../icon";
import { joinClasses } from "../join-classes";
import { useEscape } from "../overlay/dismiss";
import styles from "./Overlay.module.css";

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  description?: ReactNode;
  size?: "sm" | "md" | "lg" | "xl";
  showCloseButton?: boolean;
  closeOnBackdropClick?: boolean;
  closeOnEsc?: boolean;
  footer?: ReactNode;
  className?: string;
  children?: ReactNode;
}

export function Modal({
  open,
  onClose,
  title,
  description,
  size = "md",
  showCloseButton = true,
  closeOnBackdropClick = true,
  closeOnEsc = true,
  footer,
  className,
  children,
}: ModalProps) {
  const texts = useDictionary().kit;
  const id = useId();
  useEscape(onClose, open && closeOnEsc);

  useEffect(() => {
    if (!open) return;
    const previous = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.body.style.overflow = previous;
    };
  }, [open]);

  return createPortal(
    <div
      className={joinClasses(styles.backdrop, open && styles.backdropOpen)}
      aria-hidden={open ? undefined : true}
      onMouseDown={(event) => {
        if (open && closeOnBackdropClick && event.target === event.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={title ? `${id}-modal-title` : undefined}
        aria-describedby={description ? `${id}-modal-desc` : undefined}
        className={joinClasses(styles.dialog, size !== "md" && styles[size], className)}
      >
        {(title || showCloseButton) && (
          <header className={styles.head}>
            <div className={styles.titles}>
              {title && (
                <h2 id={`${id}-modal-title`} className={styles.title}>
                  {title}
                </h2>
              )}
              {description && (
                <p id={`${id}-modal-desc`} className={styles.description}>
                  {description}
                </p>
              )}
            </div>
            {showCloseButton && (
              <button type="button" className={styles.close} aria-label={texts.close} onClick={onClose}>
                <Icon name="close" size={18} />
              </button>
            )}
          </header>
        )}
        <div className={styles.body}>{children}</div>
        {footer && <footer className={styles.footer}>{footer}</footer>}
      </div>
    </div>,
    document.body,
  );
}
