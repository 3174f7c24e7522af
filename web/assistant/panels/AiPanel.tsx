// The AI panel's four tabs: estimate, review, questions and calculation. The editor holds the
// active tab so that a typed command can switch it.
import { useId, useRef, type KeyboardEvent, type ReactNode } from "react";
import { Badge } from "../../core/ui/scoped/Badge";
import { useDictionary } from "../../text/lang";
import styles from "./aiPanel.module.css";

export const AI_TABS = ["estimate", "review", "qa", "calc"] as const;
export type AiTab = (typeof AI_TABS)[number];

export interface AiPanelProps {
  activeTab: AiTab;
  onTabChange(tab: AiTab): void;
  slots: Record<AiTab, ReactNode>;
  reviewCount: number;
  qaCount: number;
}

export function AiPanel({ activeTab, onTabChange, slots, reviewCount, qaCount }: AiPanelProps) {
  const text = useDictionary().aiPanel;
  const id = useId();
  const tabs = useRef<Partial<Record<AiTab, HTMLButtonElement | null>>>({});
  const counts: Partial<Record<AiTab, number>> = { review: reviewCount, qa: qaCount };

  // Arrow keys move between the tabs, as in any tab bar.
  const onKeyDown = (event: KeyboardEvent) => {
    const step = event.key === "ArrowRight" ? 1 : event.key === "ArrowLeft" ? -1 : 0;
    if (!step) return;
    event.preventDefault();
    const next = AI_TABS[(AI_TABS.indexOf(activeTab) + step + AI_TABS.length) % AI_TABS.length]!;
    onTabChange(next);
    tabs.current[next]?.focus();
  };

  return (
    <div className={styles.panel}>
      <div role="tablist" aria-label={text.title} className={styles.tabs} onKeyDown={onKeyDown}>
        {AI_TABS.map((tab) => {
          const count = counts[tab] ?? 0;
          return (
            <button
              key={tab}
              ref={(node) => {
                tabs.current[tab] = node;
              }}
              type="button"
              role="tab"
              id={`${id}-${tab}`}
              aria-selected={tab === activeTab}
              aria-controls={`${id}-body`}
              tabIndex={tab === activeTab ? 0 : -1}
              className={styles.tab}
              onClick={() => onTabChange(tab)}
            >
              {text.tab[tab]}
              {count > 0 && <Badge variant="ai">{count}</Badge>}
            </button>
          );
        })}
      </div>
      <div role="tabpanel" id={`${id}-body`} aria-labelledby={`${id}-${activeTab}`} className={styles.body}>
        {slots[activeTab]}
      </div>
    </div>
  );
}
