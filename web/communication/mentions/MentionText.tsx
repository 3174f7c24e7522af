// A stored body as text with mention chips. Everything is rendered as React text, so a body
// can never inject markup.
import { Fragment } from "react";
import { parseMentions, type MentionCandidate } from "./mentions";
import "./mentions.css";

export interface MentionTextProps {
  body: string;
  members: readonly MentionCandidate[];
  currentUserId?: string | null;
  meLabel: string;
}

export function MentionText({ body, members, currentUserId, meLabel }: MentionTextProps) {
  const me = currentUserId?.toLowerCase();
  return (
    <>
      {parseMentions(body).map((part, index) => {
        if (part.kind === "text") return <Fragment key={index}>{part.text}</Fragment>;
        const known = members.find((candidate) => candidate.id.toLowerCase() === part.id);
        if (known?.kind === "group") {
          return (
            <span key={index} className="mn-chip mn-chip--group" title={known.hint ?? known.name}>
              @{known.name}
            </span>
          );
        }
        if (me && part.id === me) {
          return (
            <span key={index} className="mn-chip mn-chip--me" title={known?.email ?? known?.name ?? part.name}>
              @{meLabel}
            </span>
          );
        }
        const name = known?.name || part.name;
        return (
          <span key={index} className="mn-chip" title={known?.email ?? name}>
            @{name}
          </span>
        );
      })}
    </>
  );
}
