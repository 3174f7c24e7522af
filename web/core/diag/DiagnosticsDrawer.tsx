import { useEffect, useMemo, useRef, useState } from "react";
import { dictionaryFor } from "../../text/dictionary";
import { useLang } from "../../text/lang";
import { downloadText } from "../download";
import { Icon } from "../ui/icon";
import { joinClasses } from "../ui/join-classes";
import { getAppVersion, getBuildId } from "./build-info";
import { badgeText, clockTime, exportFileName, filterEntries, tagsOf, type DrawerFilter } from "./drawer-model";
import {
  clearDiagnostics,
  diagEntries,
  diagInfo,
  diagPriorEntries,
  exportDiagnostics,
  isDiagVerbose,
  setDiagVerbose,
  subscribeDiagnostics,
  type DiagEntry,
} from "./log";
import "./diagnostics-drawer.css";

const LEVELS = ["all", "info", "warn", "error"] as const;

function useRing(): DiagEntry[] {
  const [entries, setEntries] = useState(diagEntries);
  useEffect(() => {
    let frame = 0;
    const unsubscribe = subscribeDiagnostics(() => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        setEntries(diagEntries());
      });
    });
    setEntries(diagEntries());
    return () => {
      unsubscribe();
      if (frame) cancelAnimationFrame(frame);
    };
  }, []);
  return entries;
}

function useErrorCount(): number {
  const [count, setCount] = useState(() => diagEntries().filter((e) => e.level === "error").length);
  useEffect(
    () =>
      subscribeDiagnostics((entry) => {
        // The counter starts again only after a clear, from the drawer or the console.
        if (entry.seq === 0) setCount(0);
        if (entry.level === "error") setCount((n) => n + 1);
      }),
    [],
  );
  return count;
}

export function DiagnosticsDrawer() {
  const text = dictionaryFor(useLang().lang).diag;
  const [open, setOpen] = useState(() => new URLSearchParams(window.location.search).get("diag") === "1");
  const errors = useErrorCount();

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey && event.shiftKey && event.key.toLowerCase() === "d") {
        event.preventDefault();
        setOpen((was) => !was);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  if (!open) {
    return (
      <button
        type="button"
        className={joinClasses("dv-diag-launcher", errors > 0 && "dv-diag-launcher--errors")}
        title={text.launcherTitle}
        aria-label={text.launcherAria}
        onClick={() => setOpen(true)}
      >
        <Icon name="history" size={18} />
        {errors > 0 && <span className="dv-diag-launcher__badge">{badgeText(errors)}</span>}
      </button>
    );
  }
  return <DrawerPanel onClose={() => setOpen(false)} />;
}

function DrawerPanel({ onClose }: { onClose: () => void }) {
  const text = dictionaryFor(useLang().lang).diag.drawer;
  const entries = useRing();
  const prior = useMemo(diagPriorEntries, [entries]);
  const [filter, setFilter] = useState<DrawerFilter>({ level: "all", tag: null, query: "" });
  const [expanded, setExpanded] = useState<ReadonlySet<number>>(new Set());
  const [verbose, setVerbose] = useState(isDiagVerbose);
  const [priorOpen, setPriorOpen] = useState(false);
  const closeRef = useRef<HTMLButtonElement>(null);
  const shown = useMemo(() => filterEntries(entries, filter).reverse(), [entries, filter]);
  const buildId = getBuildId();

  useEffect(() => closeRef.current?.focus(), []);

  const toggleEntry = (seq: number) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (!next.delete(seq)) next.add(seq);
      return next;
    });

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(exportDiagnostics());
      diagInfo("diag", "로그를 클립보드에 복사함");
    } catch {
      // A refused clipboard leaves the log as it is.
    }
  };

  return (
    <aside className="dv-diag" role="dialog" aria-label={text.title}>
      <header className="dv-diag__head">
        <div className="dv-diag__title">
          <strong>{text.title}</strong>
          <span className="dv-diag__meta" title={buildId}>
            {getAppVersion()} · {buildId.slice(0, 7)}
          </span>
          <span className="dv-diag__meta tnum">
            {shown.length}/{entries.length}
          </span>
        </div>
        <div className="dv-diag__actions">
          <button
            type="button"
            className="dv-diag__action"
            aria-pressed={verbose}
            title={text.verboseTip}
            onClick={() => {
              setDiagVerbose(!verbose);
              setVerbose(!verbose);
            }}
          >
            {text.verbose}
          </button>
          <button type="button" className="dv-diag__action" title={text.copyTip} onClick={() => void copy()}>
            {text.copy}
          </button>
          <button
            type="button"
            className="dv-diag__action"
            title={text.saveTip}
            onClick={() => downloadText(exportDiagnostics(), exportFileName(new Date()))}
          >
            {text.save}
          </button>
          <button
            type="button"
            className="dv-diag__action"
            title={text.clearTip}
            onClick={() => {
              clearDiagnostics();
              setExpanded(new Set());
            }}
          >
            {text.clear}
          </button>
          <button ref={closeRef} type="button" className="dv-diag__close" aria-label={text.close} onClick={onClose}>
            ✕
          </button>
        </div>
      </header>

      <div className="dv-diag__filters">
        {LEVELS.map((level) => (
          <button
            key={level}
            type="button"
            className="dv-diag__chip"
            aria-pressed={filter.level === level}
            onClick={() => setFilter({ ...filter, level })}
          >
            {level === "all" ? text.allLevels : level}
          </button>
        ))}
      </div>
      <div className="dv-diag__filters">
        <button
          type="button"
          className="dv-diag__chip"
          aria-pressed={filter.tag === null}
          onClick={() => setFilter({ ...filter, tag: null })}
        >
          {text.allTags}
        </button>
        {tagsOf(entries).map((tag) => (
          <button
            key={tag}
            type="button"
            className="dv-diag__chip"
            aria-pressed={filter.tag === tag}
            onClick={() => setFilter({ ...filter, tag })}
          >
            {tag}
          </button>
        ))}
      </div>
      <input
        className="dv-diag__search"
        type="search"
        placeholder={text.search}
        aria-label={text.search}
        value={filter.query}
        onChange={(event) => setFilter({ ...filter, query: event.target.value })}
      />

      <ol className="dv-diag__list">
        {shown.length === 0 && <li className="dv-diag__empty">{text.empty}</li>}
        {shown.map((entry) => (
          <EntryRow
            key={entry.seq}
            entry={entry}
            expanded={expanded.has(entry.seq)}
            onToggle={entry.data === undefined ? undefined : () => toggleEntry(entry.seq)}
          />
        ))}
      </ol>

      {prior.length > 0 && (
        <section className="dv-diag__prior">
          <button
            type="button"
            className="dv-diag__prior-toggle"
            aria-expanded={priorOpen}
            onClick={() => setPriorOpen(!priorOpen)}
          >
            {text.prior(prior.length)}
            {priorOpen ? "▾" : "▸"}
          </button>
          {priorOpen && (
            <ol className="dv-diag__list dv-diag__list--prior">
              {[...prior].reverse().map((entry) => (
                <EntryRow key={`${entry.seq}-${entry.t}`} entry={{ ...entry, data: undefined }} expanded={false} />
              ))}
            </ol>
          )}
        </section>
      )}
    </aside>
  );
}

function EntryRow({ entry, expanded, onToggle }: { entry: DiagEntry; expanded: boolean; onToggle?: () => void }) {
  const body = (
    <>
      <span className={`dv-diag__dot dv-diag__dot--${entry.level}`} aria-hidden="true" />
      <span className="dv-diag__time">{clockTime(entry.t)}</span>
      <span className="dv-diag__tag">{entry.tag}</span>
      <span className="dv-diag__msg">{entry.msg}</span>
      {onToggle && <span aria-hidden="true">{expanded ? "▾" : "▸"}</span>}
    </>
  );
  return (
    <li className={`dv-diag__entry dv-diag__entry--${entry.level}`}>
      {onToggle ? (
        <button type="button" className="dv-diag__row" aria-expanded={expanded} onClick={onToggle}>
          {body}
        </button>
      ) : (
        <div className="dv-diag__row">{body}</div>
      )}
      {expanded && <pre className="dv-diag__data">{JSON.stringify(entry.data, null, 2)}</pre>}
    </li>
  );
}
