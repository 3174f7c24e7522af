// Who can be mentioned in a project: its member groups, then its active members.
import { useMemo } from "react";
import { englishCount, formatCount, type Lang } from "../../text/language";
import type { MentionCandidate } from "./mentions";

export interface MentionMember {
  readonly id: string;
  readonly name: string;
  readonly email?: string | null;
  /** Without a status the member counts as active. */
  readonly status?: string;
}

export interface MentionGroup {
  readonly id: string;
  readonly name: string;
  readonly memberCount: number;
}

export function groupHint(memberCount: number, lang: Lang): string {
  return lang === "en" ? englishCount(memberCount, "member") : `${formatCount(memberCount)}명`;
}

export function mentionCandidates(
  groups: readonly MentionGroup[],
  members: readonly MentionMember[],
  lang: Lang,
): MentionCandidate[] {
  return [
    ...groups.map((group): MentionCandidate => ({ id: group.id, name: group.name, kind: "group", hint: groupHint(group.memberCount, lang) })),
    ...members
      .filter((member) => member.status === undefined || member.status === "active")
      .map((member): MentionCandidate => ({ id: member.id, name: member.name, kind: "user", ...(member.email ? { email: member.email } : {}) })),
  ];
}

/**
 * The project's mention candidates. Projects have no member groups yet, so only members are
 * offered; the project and refresh key are where a group list will reload from.
 */
export function useMentionCandidates(
  projectId: string,
  members: readonly MentionMember[],
  lang: Lang,
  refreshKey: unknown = 0,
): MentionCandidate[] {
  return useMemo(() => mentionCandidates([], members, lang), [projectId, members, lang, refreshKey]); // eslint-disable-line react-hooks/exhaustive-deps -- project and key mark a reload
}
