// The project page's tab bar: plain tabs, and groups that open a menu of their visible tabs.
import { useCallback, useEffect, useRef, useState } from "react";
import { PROJECT_TAB_GROUPS, PROJECT_TAB_ORDER, type ProjectTab } from "../../core/router/paths";
import { Icon } from "../../core/ui/icon";
import type { Point } from "../../core/ui/overlay/placement";
import { ContextMenu, type ContextMenuItem } from "../../core/ui/scoped/ContextMenu";
import type { Translator } from "../../text/translator";
import type { ProjectView } from "../service";
import { visibleTab } from "./tab-registry";

export interface TabBarProps {
  t: Translator;
  project: ProjectView;
  tab: ProjectTab;
  setTab: (tab: ProjectTab) => void;
  features: Readonly<Record<string, boolean>>;
}

type BarItem = { kind: "tab"; tab: ProjectTab } | { kind: "group"; key: string; labelKey: string; icon: string; tabs: ProjectTab[] };

export function tabBarItems(features: Readonly<Record<string, boolean>>): BarItem[] {
  const grouped = new Map(PROJECT_TAB_GROUPS.flatMap((g) => g.tabs.map((tab) => [tab, g] as const)));
  const items: BarItem[] = [];
  for (const tab of PROJECT_TAB_ORDER) {
    if (!visibleTab(tab, features)) continue;
    const group = grouped.get(tab);
    if (!group) {
      items.push({ kind: "tab", tab });
      continue;
    }
    const existing = items.find((i) => i.kind === "group" && i.key === group.key);
    if (existing && existing.kind === "group") existing.tabs.push(tab);
    else items.push({ kind: "group", key: group.key, labelKey: group.labelKey, icon: group.icon, tabs: [tab] });
  }
  return items;
}

// The menu lives in the kit's overlay layer: the bar scrolls sideways and would clip it.
function TabGroup({ item, props }: { item: Extract<BarItem, { kind: "group" }>; props: TabBarProps }) {
  const { t, tab, setTab, project, features } = props;
  const [at, setAt] = useState<Point | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const open = at !== null;
  const close = useCallback(() => setAt(null), []);
  useEffect(() => {
    if (!open) return;
    window.addEventListener("scroll", close, true);
    return () => window.removeEventListener("scroll", close, true);
  }, [open, close]);
  // A press on the button while the menu is open closes it, although the menu's own
  // outside-press has closed it before the click arrives; a click with no press before it
  // (the keyboard, assistive tools) toggles from the state shown.
  const openAtPress = useRef<boolean | null>(null);
  const toggle = () => {
    const wasOpen = openAtPress.current ?? open;
    openAtPress.current = null;
    const box = button.current?.getBoundingClientRect();
    setAt(wasOpen || !box ? null : { x: box.left, y: box.bottom });
  };
  const selected = item.tabs.includes(tab) ? visibleTab(tab, features) : null;
  const items = item.tabs.map((child): ContextMenuItem => {
    const d = visibleTab(child, features)!;
    // A tab's count sits where a menu item's shortcut would.
    return { label: t(d.labelKey), shortcut: d.count ? String(d.count(project)) : undefined, onSelect: () => setTab(child) };
  });
  return (
    <div className="pj-tabgroup">
      <button
        ref={button}
        type="button"
        className="pj-tab"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-selected={selected !== null}
        onPointerDown={(event) => {
          if (event.button === 0) openAtPress.current = open;
        }}
        onClick={toggle}
      >
        <Icon name={selected?.icon ?? item.icon} size={16} />
        {t(selected?.labelKey ?? item.labelKey)}
        <Icon name="chevDown" size={14} />
      </button>
      <ContextMenu open={open} position={at ?? ORIGIN} items={items} onClose={close} />
    </div>
  );
}

const ORIGIN: Point = { x: 0, y: 0 };

export function TabBar(props: TabBarProps) {
  const { t, project, tab, setTab, features } = props;
  return (
    <nav className="pj-tabs" role="tablist">
      {tabBarItems(features).map((item) => {
        if (item.kind === "group") return <TabGroup key={item.key} item={item} props={props} />;
        const d = visibleTab(item.tab, features)!;
        return (
          <button key={item.tab} type="button" role="tab" className="pj-tab" aria-selected={tab === item.tab} data-tab={item.tab} onClick={() => setTab(item.tab)}>
            <Icon name={d.icon} size={16} />
            {t(d.labelKey)}
            {d.count && <span className="pj-tab__count">{d.count(project)}</span>}
          </button>
        );
      })}
    </nav>
  );
}
