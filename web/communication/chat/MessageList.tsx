// The open channel's messages: day dividers, grouping, the new-messages divider, drawing
// locations with their review buttons, and reactions.
import { Fragment, useLayoutEffect, useRef, useState, type MouseEvent } from "react";
import type { MentionCandidate } from "../mentions/mentions";
import { MentionText } from "../mentions/MentionText";
import type { Dictionary } from "../../text/dictionary";
import { authorLabel, dayLabel, groupsWithPrevious, newMessagesIndex, reactionPills, sameLocalDay, type ChatMember } from "./model";
import { REACTIONS, type ChatMessage, type DrawingRef, type Reaction } from "./service";
import type { ChatReview } from "./review";
import { reactionPickerPlacement, type Box } from "./launcher-geometry";

const STICK_PX = 80;

export interface MessageListProps {
  text: Dictionary["chat"];
  lang: string;
  meId: string;
  members: readonly ChatMember[];
  candidates: readonly MentionCandidate[];
  messages: readonly ChatMessage[];
  refs: ReadonlyMap<string, DrawingRef>;
  reactions: readonly Reaction[];
  lastRead: string | null;
  canReview: boolean;
  reviewed: ReadonlyMap<string, ChatReview | "failed">;
  onReview: (ref: DrawingRef, review: ChatReview) => void;
  onOpenRef: (ref: DrawingRef) => void;
  onToggleReaction: (message: ChatMessage, emoji: string) => void;
  /** Bumped by a send: the list goes back to the bottom. */
  stickKey: number;
}

const clockTime = (iso: string, lang: string) =>
  new Date(iso).toLocaleTimeString(lang === "en" ? "en-US" : "ko-KR", { hour: "2-digit", minute: "2-digit" });

export function MessageList(props: MessageListProps) {
  const { text, lang, meId, members, messages, refs, reactions } = props;
  const scroller = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  const [showJump, setShowJump] = useState(false);
  const [picker, setPicker] = useState<{ message: ChatMessage; box: Box } | null>(null);
  const divider = newMessagesIndex(messages, props.lastRead, meId);
  const now = new Date();

  const toBottom = () => {
    const el = scroller.current;
    if (el) el.scrollTop = el.scrollHeight;
    atBottom.current = true;
    setShowJump(false);
  };
  useLayoutEffect(() => {
    if (atBottom.current) toBottom();
    else setShowJump(true);
  }, [messages]);
  useLayoutEffect(toBottom, [props.stickKey]);

  const onScroll = () => {
    const el = scroller.current;
    if (!el) return;
    atBottom.current = el.scrollHeight - el.scrollTop - el.clientHeight <= STICK_PX;
    if (atBottom.current) setShowJump(false);
  };
  const openPicker = (event: MouseEvent, message: ChatMessage) => {
    event.preventDefault();
    const row = (event.currentTarget as HTMLElement).closest(".ch-msg") ?? (event.currentTarget as HTMLElement);
    // The panel's full width (the channel list is narrow beside the sidebar), the list's height.
    const list = scroller.current?.getBoundingClientRect() ?? { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
    const panel = scroller.current?.closest(".ch-float__body")?.getBoundingClientRect() ?? list;
    const area = { left: panel.left, right: panel.right, top: list.top, bottom: list.bottom };
    setPicker({ message, box: reactionPickerPlacement(event.clientX, row.getBoundingClientRect(), area) });
  };

  if (messages.length === 0) return <div className="ch-empty">{text.empty}</div>;
  return (
    <div className="ch-list-wrap">
      <div ref={scroller} className="ch-list" onScroll={onScroll} role="log" aria-live="polite">
        {messages.map((m, i) => {
          const previous = messages[i - 1];
          const newDay = !previous || !sameLocalDay(previous.created_at, m.created_at);
          const grouped = i !== divider && groupsWithPrevious(previous, m);
          const ref = refs.get(m.id);
          const outcome = ref ? props.reviewed.get(ref.id) : undefined;
          const pills = reactionPills(reactions, m.id, meId);
          return (
            <Fragment key={m.id}>
              {newDay && <div className="ch-day">{dayLabel(m.created_at, now, lang, text)}</div>}
              {i === divider && <div className="ch-new">{text.newMessages}</div>}
              <div className={grouped ? "ch-msg ch-msg--grouped" : "ch-msg"} onContextMenu={(e) => openPicker(e, m)} data-message-id={m.id}>
                {grouped ? (
                  <span className="ch-gutter">{clockTime(m.created_at, lang)}</span>
                ) : (
                  <div className="ch-msg__head">
                    <strong>{authorLabel(m.author, meId, members, text.me)}</strong>
                    <span className="ch-time">{clockTime(m.created_at, lang)}</span>
                    {m.edited_at && <span className="ch-time">{text.edited}</span>}
                  </div>
                )}
                <div className="ch-msg__body">
                  <MentionText body={m.body} members={props.candidates} currentUserId={meId} meLabel={text.me} />
                </div>
                {ref && (
                  <div className="ch-ref">
                    <button type="button" className="ch-chip" title={text.openInEditor} onClick={() => props.onOpenRef(ref)}>
                      {text.locationChip(ref.page_index + 1)}
                    </button>
                    {ref.ann_id && props.canReview && (outcome === "approved" || outcome === "reviseNeeded" ? (
                      <span className="ch-review-done" role="status">
                        {outcome === "approved" ? text.reviewApproved : text.reviewReviseRequested}
                      </span>
                    ) : (
                      <>
                        <button type="button" className="ch-btn" onClick={() => props.onReview(ref, "approved")}>{text.reviewApprove}</button>
                        <button type="button" className="ch-btn" onClick={() => props.onReview(ref, "reviseNeeded")}>{text.reviewReviseNeeded}</button>
                        {outcome === "failed" && <span className="ch-error-inline" role="alert">{text.reviewFailed}</span>}
                      </>
                    ))}
                  </div>
                )}
                {pills.length > 0 && (
                  <div className="ch-pills">
                    {pills.map((p) => (
                      <button key={p.emoji} type="button" className={p.mine ? "ch-pill ch-pill--mine" : "ch-pill"} aria-pressed={p.mine} onClick={() => props.onToggleReaction(m, p.emoji)}>
                        {p.emoji} {p.count}
                      </button>
                    ))}
                  </div>
                )}
                <button type="button" className="ch-react-btn" aria-label={text.addReaction} title={text.addReaction} onClick={(e) => openPicker(e, m)}>
                  ☺
                </button>
              </div>
            </Fragment>
          );
        })}
      </div>
      {showJump && (
        <button type="button" className="ch-jump" onClick={toBottom}>
          {text.jumpLatest}
        </button>
      )}
      {picker && (
        <>
          <div className="ch-scrim" onClick={() => setPicker(null)} onContextMenu={(e) => { e.preventDefault(); setPicker(null); }} />
          <div className="ch-picker" role="menu" aria-label={text.reactions} style={{ left: picker.box.left, top: picker.box.top, width: picker.box.right - picker.box.left }}
            onKeyDown={(e) => e.key === "Escape" && setPicker(null)}>
            {REACTIONS.map((emoji) => (
              <button key={emoji} type="button" role="menuitem" onClick={() => { props.onToggleReaction(picker.message, emoji); setPicker(null); }}>
                {emoji}
              </button>
            ))}
          </div>
        </>
      )}
    </div>
  );
}
