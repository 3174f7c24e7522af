// The tool strip: a vertical column of tool buttons, separators and flyout groups (a row
// along the bottom in the tablet layout). When its content outgrows its box it scrolls and
// drops its tooltips, which would otherwise be cut by the scrolling box.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { Icon } from "../../core/ui/icon";
import { IconButton } from "../../core/ui/scoped/IconButton";
import { joinClasses } from "../../core/ui/join-classes";
import { useEscape } from "../../core/ui/overlay/dismiss";
import type { ToolbarButton, ToolbarFlyout, ToolbarItem } from "../commands/toolbar";
import { TOOL_SHORTCUTS } from "../store/editorKeys";
import styles from "./chrome.module.css";

const SHORTCUT_OF: ReadonlyMap<string, string> = new Map(Object.entries(TOOL_SHORTCUTS).map(([letter, tool]) => [`tool:${tool}`, letter.toUpperCase()]));

/** The label with " (X)" when the item's tool has a shortcut letter. */
export function labelWithShortcut(item: Pick<ToolbarButton, "id" | "label">): string {
  const letter = SHORTCUT_OF.get(item.id);
  return letter ? `${item.label} (${letter})` : item.label;
}

export interface EditorToolbarProps {
  tools: readonly ToolbarItem[];
  /** Whether an item's tool is active or its panel open. */
  isActive(item: ToolbarItem): boolean;
  onSelect(id: string): void;
  tablet: boolean;
}

export function EditorToolbar({ tools, isActive, onSelect, tablet }: EditorToolbarProps) {
  const box = useRef<HTMLDivElement>(null);
  const [scrolling, setScrolling] = useState(false);
  useLayoutEffect(() => {
    const node = box.current;
    if (tablet || !node) {
      setScrolling(false);
      return;
    }
    const check = () => setScrolling(node.scrollHeight - node.clientHeight > 1);
    check();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(check);
    observer?.observe(node);
    window.addEventListener("resize", check);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", check);
    };
  }, [tablet, tools.length]);
  const showTooltip = !tablet && !scrolling;
  return (
    <div
      ref={box}
      role="toolbar"
      aria-orientation={tablet ? "horizontal" : "vertical"}
      className={joinClasses(styles.toolbar, tablet && styles.toolbarTablet)}
      data-scrolling={scrolling || undefined}
    >
      {tools.map((item) =>
        item.kind === "separator" ? (
          <span key={item.id} className={styles.toolSep} role="separator" />
        ) : item.kind === "flyout" ? (
          <ToolFlyout key={item.id} group={item} isActive={isActive} onSelect={onSelect} showTooltip={showTooltip} tablet={tablet} />
        ) : (
          <IconButton
            key={item.id}
            icon={item.icon}
            label={labelWithShortcut(item)}
            active={isActive(item)}
            variant={item.ai ? "ai" : "default"}
            showTooltip={showTooltip}
            tooltipSide={tablet ? "top" : "right"}
            onClick={() => onSelect(item.id)}
          />
        ),
      )}
    </div>
  );
}

export interface ToolFlyoutProps {
  group: ToolbarFlyout;
  isActive(item: ToolbarItem): boolean;
  onSelect(id: string): void;
  showTooltip: boolean;
  tablet: boolean;
}

export function ToolFlyout({ group, isActive, onSelect, showTooltip, tablet }: ToolFlyoutProps) {
  const [open, setOpen] = useState(false);
  const [lastId, setLastId] = useState<string | null>(null);
  const [place, setPlace] = useState<{ x: number; y: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const root = useRef<HTMLSpanElement>(null);
  const activeItem = group.items.find(isActive);
  const shownIcon = activeItem?.icon ?? group.items.find((i) => i.id === lastId)?.icon ?? group.icon;
  const close = () => setOpen(false);
  useEscape(close, open);
  // The menu lives in a portal, so "outside" means outside both the button and the menu.
  useEffect(() => {
    if (!open) return;
    const onDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!root.current?.contains(target) && !menu.current?.contains(target)) setOpen(false);
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  }, [open]);

  useLayoutEffect(() => {
    if (!open) {
      setPlace(null);
      return;
    }
    const anchor = button.current?.getBoundingClientRect();
    const size = menu.current?.getBoundingClientRect();
    if (!anchor || !size) return;
    const wanted = tablet ? { x: anchor.left, y: anchor.top - 8 - size.height } : { x: anchor.right + 8, y: anchor.top };
    const margin = 6;
    const clamp = (v: number, room: number) => Math.max(margin, Math.min(v, room - margin));
    setPlace({ x: clamp(wanted.x, window.innerWidth - size.width), y: clamp(wanted.y, window.innerHeight - size.height) });
  }, [open, tablet]);
  useEffect(() => {
    if (open) menu.current?.querySelector<HTMLButtonElement>("button")?.focus();
  }, [open, place]);

  return (
    <span ref={root} className={styles.flyout}>
      <IconButton
        ref={button}
        icon={shownIcon}
        label={group.label}
        active={!!activeItem || open}
        aria-haspopup="menu"
        aria-expanded={open}
        showTooltip={showTooltip}
        tooltipSide={tablet ? "top" : "right"}
        onClick={() => setOpen((o) => !o)}
      />
      {open &&
        createPortal(
          <div
            ref={menu}
            role="menu"
            aria-label={group.label}
            className={styles.flyoutMenu}
            style={{ left: place?.x ?? 0, top: place?.y ?? 0, visibility: place ? "visible" : "hidden" }}
          >
            {group.items.map((item) => (
              <button
                key={item.id}
                type="button"
                role="menuitem"
                className={joinClasses(styles.flyoutItem, isActive(item) && styles.flyoutItemActive)}
                onClick={() => {
                  setLastId(item.id);
                  close();
                  onSelect(item.id);
                }}
              >
                <Icon name={item.icon} size={18} />
                <span>{labelWithShortcut(item)}</span>
              </button>
            ))}
          </div>,
          document.body,
        )}
    </span>
  );
}
