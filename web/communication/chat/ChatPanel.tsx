// One project's chat: the channel list beside the open channel's messages and composer.
import { useCallback, useEffect, useState } from "react";
import { useConfirm } from "../../core/feedback/confirm";
import { hasProjectPermission, projectRoleLabel } from "../../core/identity/project-roles";
import { dictionaryFor } from "../../text/dictionary";
import type { Lang } from "../../text/language";
import { useMentionCandidates } from "../mentions/candidates";
import { readRaw, writeRaw } from "../../core/prefs/local-store";
import { ChannelSidebar, channelGlyph, peerName } from "./ChannelSidebar";
import { Composer } from "./Composer";
import { MessageList } from "./MessageList";
import { channelMembers, outgoingMessage, type ChatMember, type PendingDrawingRef } from "./model";
import { PinDrafts } from "./PinDrafts";
import { canReviewFromChat, reviewFromChat, type ChatReview } from "./review";
import {
  addReaction, archiveChannel, createChannel, createOrGetDm, listArchivedChannels, listChannelMemberIds,
  postMessage, postMessageWithDrawingRef, removeReaction, unarchiveChannel, type Channel, type ChatMessage, type DrawingRef,
} from "./service";
import { useChannelFeed } from "./use-channel-feed";
import { useChannels } from "./use-channels";
import { SIDE_COLLAPSED_KEY } from "./launcher-geometry";
import "./chat.css";

export interface ChatProject {
  id: string;
  name: string;
  members: readonly ChatMember[];
}

export interface ChatPanelProps {
  project: ChatProject;
  role: string | null | undefined;
  meId: string;
  lang: Lang;
  targetChannelId?: string | null;
  onTargetConsumed?: () => void;
  canAttachDrawing: boolean;
  onArmDrawingCapture?: () => void;
  pendingDrawingRef: PendingDrawingRef | null;
  onClearPendingDrawingRef?: () => void;
  onOpenDrawingRef: (ref: DrawingRef) => void;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function ChatPanel(props: ChatPanelProps) {
  const { project, meId, lang, role } = props;
  const dictionary = dictionaryFor(lang);
  const text = dictionary.chat;
  const confirm = useConfirm();
  const [error, setError] = useState("");
  const lists = useChannels(project.id, meId, setError);
  const { channels, dms, selectedId, select, reload } = lists;
  const feed = useChannelFeed(project.id, selectedId, meId, setError);
  const candidates = useMentionCandidates(project.id, project.members, lang);
  const canManage = hasProjectPermission(role, "uploadSheets");
  const [archived, setArchived] = useState<Channel[] | null>(null);
  const [collapsed, setCollapsed] = useState(() => readRaw(SIDE_COLLAPSED_KEY) === "1");
  const [memberIds, setMemberIds] = useState<string[]>([]);
  const [showMembers, setShowMembers] = useState(false);
  const [reviewed, setReviewed] = useState<ReadonlyMap<string, ChatReview | "failed">>(new Map());
  const [stickKey, setStickKey] = useState(0);

  const channel = [...channels, ...dms].find((c) => c.id === selectedId) ?? null;
  const shown = channel ? channelMembers(channel, project.members, memberIds) : [];

  // A notification's channel is opened once it is listed.
  const { targetChannelId, onTargetConsumed } = props;
  useEffect(() => {
    if (!targetChannelId) return;
    if ([...channels, ...dms].some((c) => c.id === targetChannelId)) {
      select(targetChannelId);
      onTargetConsumed?.();
    }
  }, [targetChannelId, channels, dms, select, onTargetConsumed]);
  useEffect(() => {
    setMemberIds([]);
    if (!channel || (channel.kind === "public" && !channel.is_dm)) return;
    let live = true;
    listChannelMemberIds(channel.id).then((ids) => live && setMemberIds(ids), () => undefined);
    return () => {
      live = false;
    };
  }, [channel?.id, channel?.kind, channel?.is_dm]); // eslint-disable-line react-hooks/exhaustive-deps

  const toggleCollapsed = () => {
    setCollapsed((was) => {
      writeRaw(SIDE_COLLAPSED_KEY, was ? "0" : "1");
      return !was;
    });
  };
  const guarded = (work: () => Promise<void>) => () => {
    setError("");
    work().catch((e: unknown) => setError(errorText(e)));
  };

  const send = async (body: string) => {
    if (!channel) return;
    setError("");
    const outgoing = outgoingMessage(body, props.pendingDrawingRef);
    try {
      if (outgoing.kind === "ref") await postMessageWithDrawingRef(channel.id, project.id, outgoing.body, outgoing.ref);
      else await postMessage(channel.id, project.id, outgoing.body);
    } catch (e) {
      setError(errorText(e));
      throw e;
    }
    if (props.pendingDrawingRef) props.onClearPendingDrawingRef?.();
    setStickKey((k) => k + 1);
    await feed.reloadMessages();
  };
  const review = useCallback(
    (ref: DrawingRef, decision: ChatReview) => {
      reviewFromChat(ref, decision, role).then(
        () => setReviewed((m) => new Map(m).set(ref.id, decision)),
        () => setReviewed((m) => new Map(m).set(ref.id, "failed")),
      );
    },
    [role],
  );
  const toggleReaction = (message: ChatMessage, emoji: string) => {
    const mine = feed.reactions.some((r) => r.message_id === message.id && r.user_id === meId && r.emoji === emoji);
    const change = mine ? removeReaction(message.id, emoji, meId) : addReaction(message.id, message.channel_id, project.id, emoji);
    change.catch(() => undefined).finally(() => void feed.reloadReactions());
  };
  const archive = (c: Channel) =>
    guarded(async () => {
      const yes = await confirm({ title: dictionary.confirm.archiveTitle, message: text.archiveConfirm, confirmLabel: dictionary.confirm.archiveYes, cancelLabel: dictionary.confirm.cancel });
      if (!yes) return;
      await archiveChannel(c.id);
      await reload();
      if (archived) setArchived(await listArchivedChannels(project.id));
    })();

  const placeholder = !channel ? "" : channel.is_dm ? text.dmComposerPh(peerName(channel, meId, project.members)) : text.composerPh(channel.name);
  return (
    <div className={collapsed ? "ch-panel ch-panel--collapsed" : "ch-panel"}>
      {!collapsed && (
        <ChannelSidebar
          text={text}
          meId={meId}
          members={project.members}
          channels={channels}
          dms={dms}
          archived={archived}
          selectedId={selectedId}
          unread={lists.unread}
          canManage={canManage}
          onSelect={select}
          onCreate={(name) => guarded(async () => { const created = await createChannel(project.id, name); await reload(created.id); })()}
          onArchive={archive}
          onToggleArchived={guarded(async () => setArchived(archived ? null : await listArchivedChannels(project.id)))}
          onUnarchive={(c) => guarded(async () => {
            await unarchiveChannel(c.id);
            setArchived((list) => list?.filter((x) => x.id !== c.id) ?? null);
            await reload(c.id);
          })()}
          onOpenDm={(peer) => guarded(async () => { const id = await createOrGetDm(project.id, peer); await reload(id); select(id); })()}
        />
      )}
      <section className="ch-main">
        <header className="ch-main__head">
          <button type="button" className="ch-icon-btn" aria-label={collapsed ? text.showChannels : text.hideChannels} title={collapsed ? text.showChannels : text.hideChannels} aria-pressed={!collapsed} onClick={toggleCollapsed}>
            ☰
          </button>
          <strong className="ch-main__title">
            {channel ? (channel.is_dm ? `@ ${peerName(channel, meId, project.members)}` : `${channelGlyph(channel)} ${channel.name}`) : text.noChannel}
          </strong>
          {channel && (
            <div className="ch-members">
              <button type="button" className="ch-btn" aria-expanded={showMembers} title={text.members} onClick={() => setShowMembers((s) => !s)}>
                {text.membersTitle(shown.length)}
              </button>
              {showMembers && (
                <ul className="ch-members__pop" aria-label={text.members}>
                  {shown.map((m) => (
                    <li key={m.id}>
                      {m.name}
                      {m.id === meId ? text.youSuffix : ""} <small>{projectRoleLabel(m.role, lang)}</small>
                    </li>
                  ))}
                </ul>
              )}
            </div>
          )}
        </header>
        {error && <div className="ch-error" role="alert">{error}</div>}
        {channel ? (
          <>
            <MessageList
              text={text}
              lang={lang}
              meId={meId}
              members={project.members}
              candidates={candidates}
              messages={feed.messages}
              refs={feed.refs}
              reactions={feed.reactions}
              lastRead={feed.lastRead}
              canReview={canReviewFromChat(role)}
              reviewed={reviewed}
              onReview={review}
              onOpenRef={props.onOpenDrawingRef}
              onToggleReaction={toggleReaction}
              stickKey={stickKey}
            />
            <PinDrafts text={text} drafts={feed.drafts} onSent={() => { void feed.reloadDrafts(); void feed.reloadMessages(); }} onDiscarded={() => void feed.reloadDrafts()} />
            <Composer
              key={channel.id}
              text={text}
              lang={lang}
              meId={meId}
              placeholder={placeholder}
              candidates={candidates}
              canAttachDrawing={props.canAttachDrawing}
              pendingRef={props.pendingDrawingRef}
              onArm={props.onArmDrawingCapture}
              onClearRef={props.onClearPendingDrawingRef}
              onSend={send}
            />
          </>
        ) : (
          <div className="ch-empty">{text.noChannel}</div>
        )}
      </section>
    </div>
  );
}
