// The bell in the top bar: unread mark or to-do count, and a panel of the newest notifications.
import { useEffect, useRef, useState, type CSSProperties } from "react";
import { notificationBellConfigured } from "../../core/backend/client";
import { Icon } from "../../core/ui/icon";
import { dictionaryFor } from "../../text/dictionary";
import type { Lang } from "../../text/language";
import {
  KIND_COLORS, bellMark, notificationKind, notificationTarget, referenceLine, relativeTimeLabel, titleLine,
  type NotificationRow, type NotificationTarget, type NotificationTexts, type TitleMaps,
} from "./model";
import { recordNotificationAcknowledgement } from "./service";
import { useBell } from "./use-bell";
import "./notifications.css";

export interface NotificationBellProps {
  lang: Lang;
  onOpenTarget: (target: NotificationTarget) => void;
  hasUser: boolean;
  todoCount?: number;
  onOpenInbox?: () => void;
}

export function NotificationBell(props: NotificationBellProps) {
  if (!notificationBellConfigured || !props.hasUser) return null;
  return <ShownBell {...props} />;
}

function ShownBell({ lang, onOpenTarget, todoCount = 0, onOpenInbox }: NotificationBellProps) {
  const t = dictionaryFor(lang).notifications;
  const bell = useBell(true);
  const [open, setOpen] = useState(false);
  const [anchor, setAnchor] = useState<DOMRect | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const mark = bellMark(todoCount, !!onOpenInbox, bell.unread);

  const toggle = () => {
    if (open) return setOpen(false);
    setAnchor(button.current?.getBoundingClientRect() ?? null);
    setOpen(true);
    void bell.reload();
  };
  const openRow = (row: NotificationRow) => {
    bell.markOneRead(row);
    if (row.plan_recipient_id) {
      recordNotificationAcknowledgement(row.plan_recipient_id, "viewed", `notification:${row.id}:viewed`).catch(
        () => undefined,
      );
    }
    setOpen(false);
    const target = notificationTarget(row, bell.titles);
    if (target) onOpenTarget(target);
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        className="nt-bell"
        aria-label={t.title}
        title={t.title}
        aria-expanded={open}
        onClick={toggle}
      >
        <Icon name="bell" size={18} />
        {mark?.kind === "count" && <span className="nt-bell__count">{mark.text}</span>}
        {mark?.kind === "dot" && <span className="nt-bell__dot" data-testid="nt-unread-dot" />}
      </button>
      {open && (
        <BellPanel
          t={t}
          anchor={anchor}
          bell={bell}
          todoCount={todoCount}
          onClose={() => setOpen(false)}
          onOpenRow={openRow}
          onOpenInbox={
            onOpenInbox &&
            (() => {
              setOpen(false);
              onOpenInbox();
            })
          }
        />
      )}
    </>
  );
}

interface PanelProps {
  t: NotificationTexts;
  anchor: DOMRect | null;
  bell: ReturnType<typeof useBell>;
  todoCount: number;
  onClose: () => void;
  onOpenRow: (row: NotificationRow) => void;
  onOpenInbox?: (() => void) | undefined;
}

const PANEL_WIDTH = 360;
const VIEWPORT_MARGIN = 8;

/** Below the bell, aligned to its right edge, but never past either side of the viewport. */
function panelPlace(anchor: DOMRect, viewportWidth: number): CSSProperties {
  const width = Math.min(PANEL_WIDTH, viewportWidth * 0.92);
  const right = viewportWidth - anchor.right;
  return { top: anchor.bottom + 8, right: Math.max(VIEWPORT_MARGIN, Math.min(right, viewportWidth - width - VIEWPORT_MARGIN)) };
}

function BellPanel({ t, anchor, bell, todoCount, onClose, onOpenRow, onOpenInbox }: PanelProps) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), 60_000);
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener("keydown", onKey);
    };
  }, [onClose]);
  const style: CSSProperties = anchor ? panelPlace(anchor, window.innerWidth) : { top: 56, right: 8 };

  return (
    <>
      <div className="nt-scrim" onPointerDown={onClose} />
      <div className="nt-panel" role="dialog" aria-label={t.title} style={style}>
        <div className="nt-panel__head">
          <strong>{t.title}</strong>
          <button type="button" className="nt-link" disabled={bell.unread === 0} onClick={bell.markAllRead}>
            {t.markAllRead}
          </button>
        </div>
        {onOpenInbox && (
          <button type="button" className="nt-todo" onClick={onOpenInbox}>
            <span className="nt-todo__text">
              <strong>{todoCount > 0 ? t.todoTitle(todoCount) : t.todoNone}</strong>
              <small>{t.todoHint}</small>
            </span>
            {todoCount > 0 && <span className="nt-bell__count nt-todo__count">{todoCount > 9 ? "9+" : todoCount}</span>}
          </button>
        )}
        <div className="nt-list">
          {bell.load.kind === "loading" && <div className="nt-note">…</div>}
          {bell.load.kind === "error" && <div className="nt-note nt-note--error">{bell.load.message ?? t.loadError}</div>}
          {bell.load.kind === "ready" && bell.rows.length === 0 && <div className="nt-note">{t.empty}</div>}
          {bell.load.kind === "ready" &&
            bell.rows.map((row) => (
              <NotificationItem key={row.id} row={row} titles={bell.titles} t={t} now={now} onOpen={() => onOpenRow(row)} />
            ))}
        </div>
      </div>
    </>
  );
}

type AckState = "idle" | "busy" | "done" | "failed";

function NotificationItem(props: {
  row: NotificationRow;
  titles: TitleMaps;
  t: NotificationTexts;
  now: number;
  onOpen: () => void;
}) {
  const { row, titles, t, now, onOpen } = props;
  const [ack, setAck] = useState<AckState>("idle");
  const kind = notificationKind(row.kind);
  const acknowledge = () => {
    setAck("busy");
    recordNotificationAcknowledgement(row.plan_recipient_id, "acknowledged", `notification:${row.id}:acknowledged`).then(
      () => setAck("done"),
      () => setAck("failed"),
    );
  };
  return (
    <div className={`nt-item${row.read_at === null ? " nt-item--unread" : ""}`}>
      <button type="button" className="nt-item__open" onClick={onOpen}>
        <span className="nt-item__meta">
          <span className="nt-chip" style={{ background: KIND_COLORS[kind] }}>{t.kind[kind]}</span>
          <span className="nt-item__time">{relativeTimeLabel(row.created_at, t.time, now)}</span>
          {row.read_at === null && <span className="nt-bell__dot nt-item__dot" />}
        </span>
        <span className="nt-item__ref">
          {referenceLine(row, titles, t)} {titleLine(row, titles)}
        </span>
        {row.plan_subject && <strong className="nt-item__subject">{row.plan_subject}</strong>}
        {row.plan_body && <span className="nt-item__body">{row.plan_body}</span>}
      </button>
      {row.plan_recipient_id && (
        <div className="nt-item__ack">
          <button type="button" className="nt-link" disabled={ack === "busy" || ack === "done"} onClick={acknowledge}>
            {ack === "done" ? t.acknowledged : t.acknowledge}
          </button>
          {ack === "failed" && <span className="nt-note--error">{t.acknowledgeError}</span>}
        </div>
      )}
    </div>
  );
}
