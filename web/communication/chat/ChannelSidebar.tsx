// The channel list: channels with unread badges, creating and archiving for writers, the
// archived list, and direct messages.
import { useState } from "react";
import type { Dictionary } from "../../text/dictionary";
import { dmCandidates, dmPeerId, unreadBadge, type ChatMember } from "./model";
import type { Channel } from "./service";

export interface ChannelSidebarProps {
  text: Dictionary["chat"];
  meId: string;
  members: readonly ChatMember[];
  channels: readonly Channel[];
  dms: readonly Channel[];
  archived: readonly Channel[] | null;
  selectedId: string | null;
  unread: ReadonlyMap<string, number>;
  canManage: boolean;
  onSelect: (id: string) => void;
  onCreate: (name: string) => void;
  onArchive: (channel: Channel) => void;
  onToggleArchived: () => void;
  onUnarchive: (channel: Channel) => void;
  onOpenDm: (peerId: string) => void;
}

const NAME_MAX = 40;

export const channelGlyph = (channel: Channel) => (channel.kind === "private" ? "🔒" : "#");

export function peerName(channel: Channel, meId: string, members: readonly ChatMember[]): string {
  const peer = dmPeerId(channel, meId);
  return members.find((m) => m.id === peer)?.name ?? (peer ?? "").slice(0, 8);
}

export function ChannelSidebar(props: ChannelSidebarProps) {
  const { text, channels, dms, selectedId, unread, canManage } = props;
  const [naming, setNaming] = useState<string | null>(null);
  const [dmQuery, setDmQuery] = useState<string | null>(null);

  const badge = (id: string) => {
    const n = id === selectedId ? 0 : (unread.get(id) ?? 0);
    return n > 0 ? <span className="ch-badge">{unreadBadge(n)}</span> : null;
  };
  const create = () => {
    const name = (naming ?? "").trim();
    if (!name) return;
    setNaming(null);
    props.onCreate(name);
  };

  return (
    <nav className="ch-side" aria-label={text.channels}>
      <div className="ch-side__head">
        <span>{text.channels}</span>
        {canManage && (
          <button type="button" className="ch-icon-btn" aria-label={text.newChannel} title={text.newChannel} onClick={() => setNaming("")}>
            +
          </button>
        )}
      </div>
      {naming !== null && (
        <div className="ch-side__form">
          <input
            autoFocus
            value={naming}
            maxLength={NAME_MAX}
            placeholder={text.channelNamePh}
            aria-label={text.channelNamePh}
            onChange={(e) => setNaming(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") create();
              if (e.key === "Escape") setNaming(null);
            }}
          />
          <button type="button" className="ch-btn" disabled={!naming.trim()} onClick={create}>
            {text.create}
          </button>
        </div>
      )}
      <ul className="ch-side__list">
        {channels.map((c) => (
          <li key={c.id} className={c.id === selectedId ? "ch-side__item ch-side__item--on" : "ch-side__item"}>
            <button type="button" className="ch-side__pick" aria-current={c.id === selectedId} onClick={() => props.onSelect(c.id)}>
              <span aria-hidden>{channelGlyph(c)}</span> {c.name}
              {badge(c.id)}
            </button>
            {canManage && !c.is_default && (
              <button type="button" className="ch-icon-btn ch-side__archive" aria-label={`${text.archive} ${c.name}`} title={text.archive} onClick={() => props.onArchive(c)}>
                ⌫
              </button>
            )}
          </li>
        ))}
      </ul>
      {canManage && (
        <button type="button" className="ch-side__toggle" aria-expanded={props.archived !== null} onClick={props.onToggleArchived}>
          {text.archived}
        </button>
      )}
      {props.archived && (
        <ul className="ch-side__list ch-side__list--archived">
          {props.archived.length === 0 && <li className="ch-note">{text.noArchived}</li>}
          {props.archived.map((c) => (
            <li key={c.id} className="ch-side__item">
              <span className="ch-side__pick">
                {channelGlyph(c)} {c.name}
              </span>
              <button type="button" className="ch-btn" onClick={() => props.onUnarchive(c)}>
                {text.unarchive}
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="ch-side__head">
        <span>{text.directMessages}</span>
        <button type="button" className="ch-icon-btn" aria-label={text.newDm} title={text.newDm} onClick={() => setDmQuery(dmQuery === null ? "" : null)}>
          +
        </button>
      </div>
      {dmQuery !== null && (
        <div className="ch-dm-picker" role="dialog" aria-label={text.dmPickerTitle}>
          <input autoFocus value={dmQuery} placeholder={text.dmSearchPh} aria-label={text.dmSearchPh} onChange={(e) => setDmQuery(e.target.value)}
            onKeyDown={(e) => e.key === "Escape" && setDmQuery(null)} />
          <ul>
            {dmCandidates(props.members, props.meId, dmQuery).map((m) => (
              <li key={m.id}>
                <button type="button" className="ch-side__pick" onClick={() => { setDmQuery(null); props.onOpenDm(m.id); }}>
                  {m.name}
                </button>
              </li>
            ))}
            {dmCandidates(props.members, props.meId, "").length === 0 && <li className="ch-note">{text.dmNoPeers}</li>}
          </ul>
        </div>
      )}
      <ul className="ch-side__list">
        {dms.length === 0 && <li className="ch-note">{text.dmEmpty}</li>}
        {dms.map((c) => (
          <li key={c.id} className={c.id === selectedId ? "ch-side__item ch-side__item--on" : "ch-side__item"}>
            <button type="button" className="ch-side__pick" aria-current={c.id === selectedId} onClick={() => props.onSelect(c.id)}>
              @ {peerName(c, props.meId, props.members)}
              {badge(c.id)}
            </button>
          </li>
        ))}
      </ul>
    </nav>
  );
}
