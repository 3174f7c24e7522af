// The tool chest: search over every tool, recent tools with their number keys, saved tools to
// rename and remove, the built-in template sets and the KS symbols by category.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useDictionary, useLang } from "../../text/lang";
import type { ChestTool, SymbolGroup } from "../store/toolChest";
import { searchChestTools, shownSetDescription, shownSetName, shownToolName } from "./chestSearch";
import { ChestPreview } from "./ChestPreview";
import styles from "./library.module.css";
import type { TemplateSet, TemplateTool } from "./templates";

export interface ToolChestPanelProps {
  recent: readonly ChestTool[];
  myTools: readonly TemplateTool[];
  builtinSets: readonly TemplateSet[];
  symbolGroups: readonly SymbolGroup[];
  activeToolId: string | null;
  onUse(tool: ChestTool): void;
  onRemoveMyTool(id: string): void;
  onRenameMyTool(id: string, name: string): void;
}

type SectionId = "recent" | "myTools" | "symbols" | string;

function Section({ id, title, subtitle, count, open, onToggle, children }: { id: SectionId; title: string; subtitle?: string; count: number; open: boolean; onToggle(id: SectionId): void; children: ReactNode }) {
  return (
    <section className={styles.section}>
      <button type="button" className={styles.sectionHead} aria-expanded={open} onClick={() => onToggle(id)}>
        <span aria-hidden="true">{open ? "▾" : "▸"}</span>
        <span>{title}</span>
        <span className={styles.count}>{count}</span>
      </button>
      {subtitle && <div className={styles.subtitle}>{subtitle}</div>}
      {open && children}
    </section>
  );
}

/** The inline rename field: focused and selected; Enter or leaving commits once, Escape cancels. */
function RenameField({ initial, label, onDone }: { initial: string; label: string; onDone(name: string | null): void }) {
  const ref = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const finish = (name: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(name);
  };
  return (
    <input
      ref={ref}
      className={styles.renameInput}
      defaultValue={initial}
      aria-label={label}
      onBlur={(e) => finish(e.currentTarget.value)}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter") finish(e.currentTarget.value);
        else if (e.key === "Escape") finish(null);
      }}
    />
  );
}

export function ToolChestPanel(p: ToolChestPanelProps) {
  const dictionary = useDictionary();
  const t = dictionary.toolChest;
  const { lang } = useLang();
  const [query, setQuery] = useState("");
  const [open, setOpen] = useState<ReadonlySet<SectionId>>(() => new Set(["recent", "myTools", ...p.builtinSets.slice(0, 1).map((s) => s.id)]));
  const [symbolTab, setSymbolTab] = useState(() => p.symbolGroups[0]?.category ?? "");
  const [renaming, setRenaming] = useState<string | null>(null);
  const toggle = (id: SectionId) =>
    setOpen((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  const savedIds = new Set(p.myTools.map((tool) => tool.id));

  const tile = (tool: ChestTool, showHotkey: boolean) => {
    const name = shownToolName(lang, tool);
    const saved = savedIds.has(tool.id);
    const hotkey = showHotkey && tool.kind === "markup-template" ? tool.hotkey : undefined;
    return (
      <div key={tool.id} className={styles.tile} data-active={tool.id === p.activeToolId || undefined}>
        {hotkey && (
          <span className={styles.badge} title={t.hotkeyHint(hotkey)}>
            {hotkey}
          </span>
        )}
        <button
          type="button"
          className={styles.tileButton}
          aria-pressed={tool.id === p.activeToolId}
          title={saved ? `${name} · ${t.rename}` : name}
          onClick={() => p.onUse(tool)}
          onDoubleClick={saved ? () => setRenaming(tool.id) : undefined}
        >
          <ChestPreview tool={tool} className={styles.preview} />
          {renaming !== tool.id && <span className={styles.tileName}>{name}</span>}
        </button>
        {renaming === tool.id && (
          <RenameField
            initial={name}
            label={t.renamePrompt}
            onDone={(next) => {
              setRenaming(null);
              const trimmed = next?.trim();
              if (trimmed && trimmed !== tool.name) p.onRenameMyTool(tool.id, trimmed);
            }}
          />
        )}
        {saved && (
          <button type="button" className={styles.remove} aria-label={`${name} ${t.remove}`} title={t.remove} onClick={() => p.onRemoveMyTool(tool.id)}>
            ×
          </button>
        )}
      </div>
    );
  };
  const grid = (tools: readonly ChestTool[], showHotkey = false) => <div className={styles.grid}>{tools.map((tool) => tile(tool, showHotkey))}</div>;

  const symbolTools = p.symbolGroups.flatMap((g) => g.tools);
  const hits = query.trim() ? searchChestTools(query, { recent: p.recent, myTools: p.myTools, builtinSets: p.builtinSets, symbolTools }, lang) : null;
  const group = p.symbolGroups.find((g) => g.category === symbolTab);

  return (
    <div className={styles.body}>
      <input type="search" className={styles.search} placeholder={t.search} aria-label={t.search} value={query} onChange={(e) => setQuery(e.target.value)} />
      {hits ? (
        hits.length > 0 ? grid(hits) : <p className={styles.muted}>{t.noResults}</p>
      ) : (
        <>
          {p.recent.length > 0 && (
            <Section id="recent" title={t.sections.recent} count={p.recent.length} open={open.has("recent")} onToggle={toggle}>
              {grid(p.recent, true)}
            </Section>
          )}
          <Section id="myTools" title={t.sections.myTools} count={p.myTools.length} open={open.has("myTools")} onToggle={toggle}>
            {p.myTools.length > 0 ? grid(p.myTools) : <p className={styles.muted}>{t.myToolsEmpty}</p>}
          </Section>
          {p.builtinSets.map((set) => (
            <Section key={set.id} id={set.id} title={shownSetName(lang, set)} subtitle={shownSetDescription(lang, set)} count={set.tools.length} open={open.has(set.id)} onToggle={toggle}>
              {grid(set.tools)}
            </Section>
          ))}
          <Section id="symbols" title={t.sections.symbols} subtitle={dictionary.symbols.hint} count={symbolTools.length} open={open.has("symbols")} onToggle={toggle}>
            <div className={styles.tabs} role="tablist">
              {p.symbolGroups.map((g) => (
                <button key={g.category} type="button" role="tab" className={styles.tab} aria-selected={g.category === symbolTab} onClick={() => setSymbolTab(g.category)}>
                  {g.label}
                </button>
              ))}
            </div>
            {group && group.tools.length > 0 ? grid(group.tools) : <p className={styles.muted}>{dictionary.symbols.empty}</p>}
          </Section>
        </>
      )}
    </div>
  );
}
