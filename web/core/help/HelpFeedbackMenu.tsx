// The round help button of the drawing editor, with help, feedback and bug report.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { Translator } from "../../text/translator";
import { Icon, type IconName } from "../ui/icon";
import { useEscape, useOutsidePointerDown } from "../ui/overlay/dismiss";
import { nextActive } from "../ui/scoped/menu-navigation";
import { captureEditorCanvas } from "./editor-screenshot";
import type { FeedbackType } from "./submit-feedback";
import { VocFeedbackDialog } from "./VocFeedbackDialog";
import styles from "./help.module.css";

export interface HelpFeedbackMenuProps {
  t: Translator;
  projectId?: string | null;
  onHelp: () => void;
}

type Choice = "help" | "feedback" | "bug";
const ITEMS: ReadonlyArray<readonly [Choice, string, IconName]> = [
  ["help", "ea_help", "info"],
  ["feedback", "ea_feedback", "comment"],
  ["bug", "ea_bug", "warn"],
];

interface DialogRequest {
  type: FeedbackType;
  screenshot?: string;
}

export function HelpFeedbackMenu({ t, projectId, onHelp }: HelpFeedbackMenuProps) {
  const [open, setOpen] = useState(false);
  const [dialog, setDialog] = useState<DialogRequest | null>(null);
  const [active, setActive] = useState<number | null>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const itemRefs = useRef<(HTMLButtonElement | null)[]>([]);

  useOutsidePointerDown(rootRef, () => setOpen(false), open);
  useEscape(() => {
    setOpen(false);
    setActive(null);
    buttonRef.current?.focus();
  }, open);

  useEffect(() => {
    if (active !== null) itemRefs.current[active]?.focus();
  }, [active]);

  const toggle = () => {
    setActive(open ? null : 0);
    setOpen(!open);
  };

  const choose = (choice: Choice) => {
    setOpen(false);
    setActive(null);
    if (choice === "help") onHelp();
    else if (choice === "feedback") setDialog({ type: "feature" });
    else setDialog({ type: "bug", screenshot: captureEditorCanvas() });
  };

  const navigate = (event: KeyboardEvent) => {
    const next = nextActive(ITEMS.map(() => ({})), active, event.key);
    if (next === active) return;
    event.preventDefault();
    setActive(next);
  };

  return (
    <>
      <div ref={rootRef} className={styles.anchor}>
        {open && (
          <div className={styles.menu} role="menu" aria-label={t("ea_label")} onKeyDown={navigate}>
            {ITEMS.map(([choice, key, icon], index) => (
              <button
                key={choice}
                ref={(node) => {
                  itemRefs.current[index] = node;
                }}
                type="button"
                role="menuitem"
                tabIndex={index === active ? 0 : -1}
                className={styles.item}
                onClick={() => choose(choice)}
              >
                <Icon name={icon} size={16} />
                {t(key)}
              </button>
            ))}
          </div>
        )}
        <button
          ref={buttonRef}
          type="button"
          className={styles.fab}
          aria-label={t("ea_label")}
          title={t("ea_label")}
          aria-haspopup="menu"
          aria-expanded={open}
          onClick={toggle}
        >
          <Icon name={open ? "close" : "comment"} size={20} />
        </button>
      </div>
      <VocFeedbackDialog
        open={dialog !== null}
        onClose={() => setDialog(null)}
        t={t}
        projectId={projectId}
        defaultType={dialog?.type ?? "feature"}
        screenshot={dialog?.screenshot}
      />
    </>
  );
}
