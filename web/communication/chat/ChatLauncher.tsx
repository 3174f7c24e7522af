// The floating chat button: dragged to any corner, it opens the chat of one of the user's
// projects in a resizable panel and counts other people's messages while closed.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { readRaw, writeRaw } from "../../core/prefs/local-store";
import { dictionaryFor } from "../../text/dictionary";
import type { Lang } from "../../text/language";
import {
  DRAG_THRESHOLD, LAUNCHER_SIZE, POSITION_KEY, SIZE_KEY, anchorFor, clampPanelSize, launcherPosition, panelPlacement,
  readAnchor, readPanelSize, type LauncherAnchor, type Size,
} from "./launcher-geometry";
import { ChatPanel, type ChatProject } from "./ChatPanel";
import { unreadBadge, type PendingDrawingRef } from "./model";
import type { DrawingRef } from "./service";
import { subscribeProjectMessages } from "./subscriptions";
import "./chat.css";

export interface ChatLauncherProject extends ChatProject {
  myRole: string;
}

export interface ChatTarget {
  projectId: string;
  channelId: string;
}

export interface ChatLauncherProps {
  projects: readonly ChatLauncherProject[];
  currentProjectId: string | null;
  meId: string;
  lang: Lang;
  online: boolean;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  target: ChatTarget | null;
  onTargetConsumed: () => void;
  /** The project whose sheet is open in the editor; only it can take a drawing location. */
  attachProjectId: string | null;
  onArmDrawingCapture: () => void;
  pendingDrawingRef: PendingDrawingRef | null;
  onClearPendingDrawingRef: () => void;
  onOpenDrawingRef: (projectId: string, ref: DrawingRef) => void;
}

/** The window less the bars below it, which the button and its panel keep clear of. */
const viewport = (): Size => {
  const inset = parseFloat(getComputedStyle(document.body).getPropertyValue("--float-inset-bottom")) || 0;
  return { w: window.innerWidth, h: window.innerHeight - Math.max(0, inset - 16) };
};

// Read afresh on every render too: the bars' insets change with the screen, not the window.
function useViewport(): Size {
  const [, resized] = useState(0);
  useEffect(() => {
    const onResize = () => resized((n) => n + 1);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return viewport();
}

export function ChatLauncher(props: ChatLauncherProps) {
  const { projects, open, onOpenChange, target, meId } = props;
  const text = dictionaryFor(props.lang).chat;
  const view = useViewport();
  const [anchor, setAnchor] = useState<LauncherAnchor>(() => readAnchor(readRaw(POSITION_KEY), viewport()));
  const [dragAt, setDragAt] = useState<{ x: number; y: number } | null>(null);
  const [size, setSize] = useState<Size>(() => readPanelSize(readRaw(SIZE_KEY), viewport()));
  const [chosenId, setChosenId] = useState<string | null>(props.currentProjectId);
  const [badge, setBadge] = useState(0);
  const press = useRef<{ x: number; y: number; left: number; top: number; dragging: boolean } | null>(null);
  // A drag ends in a click, which must not toggle the panel.
  const dragged = useRef(false);

  const chosen = projects.find((p) => p.id === (target?.projectId ?? chosenId)) ?? projects.find((p) => p.id === props.currentProjectId) ?? projects[0] ?? null;
  useEffect(() => {
    if (target) setChosenId(target.projectId);
  }, [target]);

  // Closed, the button counts the chosen project's messages by others; opening clears it.
  useEffect(() => {
    if (open) setBadge(0);
    if (open || !chosen || !props.online) return;
    return subscribeProjectMessages(chosen.id, (row) => {
      if (row.author !== meId) setBadge((n) => n + 1);
    });
  }, [open, chosen?.id, props.online, meId]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onOpenChange(false);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, onOpenChange]);

  const position = dragAt ?? launcherPosition(anchor, view);
  const onPointerDown = (e: ReactPointerEvent<HTMLButtonElement>) => {
    e.currentTarget.setPointerCapture?.(e.pointerId);
    press.current = { x: e.clientX, y: e.clientY, left: position.x, top: position.y, dragging: false };
  };
  const onPointerMove = (e: ReactPointerEvent<HTMLButtonElement>) => {
    const p = press.current;
    if (!p) return;
    const dx = e.clientX - p.x;
    const dy = e.clientY - p.y;
    if (!p.dragging && Math.hypot(dx, dy) <= DRAG_THRESHOLD) return;
    p.dragging = true;
    setDragAt({ x: p.left + dx, y: p.top + dy });
  };
  const onPointerUp = (e: ReactPointerEvent<HTMLButtonElement>) => {
    const p = press.current;
    press.current = null;
    if (!p?.dragging) return;
    dragged.current = true;
    const next = anchorFor({ x: p.left + e.clientX - p.x, y: p.top + e.clientY - p.y }, view);
    writeRaw(POSITION_KEY, JSON.stringify(next));
    setAnchor(next);
    setDragAt(null);
  };
  const onResizeDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    e.preventDefault();
    const start = { x: e.clientX, y: e.clientY, size };
    const move = (ev: PointerEvent) =>
      setSize(clampPanelSize({ w: start.size.w - (ev.clientX - start.x), h: start.size.h - (ev.clientY - start.y) }, viewport()));
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      setSize((s) => {
        writeRaw(SIZE_KEY, JSON.stringify(s));
        return s;
      });
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  const panelAt = panelPlacement(position, clampPanelSize(size, view), view);
  const attach = !!chosen && chosen.id === props.attachProjectId;
  const pending = chosen && props.pendingDrawingRef?.projectId === chosen.id ? props.pendingDrawingRef : null;

  return (
    <>
      {open && (
        <div className="ch-float" role="dialog" aria-label={text.title} style={{ left: panelAt.x, top: panelAt.y, width: panelAt.w, height: panelAt.h }}>
          <div className="ch-resize" role="separator" aria-label={text.resize} title={text.resize} onPointerDown={onResizeDown} />
          <div className="ch-float__head">
            <strong>{text.title}</strong>
            <select
              aria-label={text.pickProject}
              value={chosen?.id ?? ""}
              disabled={projects.length <= 1}
              onChange={(e) => {
                setChosenId(e.target.value);
                props.onTargetConsumed();
              }}
            >
              {projects.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                </option>
              ))}
            </select>
            <button type="button" className="ch-icon-btn" aria-label={text.close} title={text.close} onClick={() => onOpenChange(false)}>
              ×
            </button>
          </div>
          <div className="ch-float__body">
            {!chosen ? (
              <div className="ch-empty">{text.noProjects}</div>
            ) : !props.online ? (
              <div className="ch-empty">{text.offline}</div>
            ) : (
              <ChatPanel
                key={chosen.id}
                project={chosen}
                role={chosen.myRole}
                meId={meId}
                lang={props.lang}
                targetChannelId={target?.projectId === chosen.id ? target.channelId : null}
                onTargetConsumed={props.onTargetConsumed}
                canAttachDrawing={attach}
                onArmDrawingCapture={attach ? props.onArmDrawingCapture : undefined}
                pendingDrawingRef={pending}
                onClearPendingDrawingRef={props.onClearPendingDrawingRef}
                onOpenDrawingRef={(ref) => props.onOpenDrawingRef(chosen.id, ref)}
              />
            )}
          </div>
        </div>
      )}
      <button
        type="button"
        className="ch-launcher"
        aria-label={text.title}
        aria-expanded={open}
        style={{ left: position.x, top: position.y, width: LAUNCHER_SIZE, height: LAUNCHER_SIZE }}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={() => {
          press.current = null;
          setDragAt(null);
        }}
        onClick={() => {
          if (dragged.current) dragged.current = false;
          else onOpenChange(!open);
        }}
      >
        💬
        {!open && badge > 0 && <span className="ch-badge ch-launcher__badge">{unreadBadge(badge)}</span>}
      </button>
    </>
  );
}
