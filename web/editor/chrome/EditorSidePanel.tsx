import type { ReactNode } from "react";
import { joinClasses } from "../../core/ui/join-classes";
import styles from "./chrome.module.css";

/** The scrolling column at the right of the canvas; its children come in the caller's order. */
export function EditorSidePanel({ tablet, children }: { tablet: boolean; children: ReactNode }) {
  return (
    <aside className={joinClasses(styles.sidePanel, tablet && styles.sidePanelTablet)} data-scroll-root="">
      {children}
    </aside>
  );
}
