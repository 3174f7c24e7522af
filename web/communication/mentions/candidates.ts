// Who can be mentioned in a project: its member groups, then its active members.
import { useEffect, useMemo, useState } from "react";
import { supabase } from "../../core/backend/client";
import { listProjectGroupMembers, listProjectGroups } from "../../projects/service/groups";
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

/** Groups with their member counts; a failure offers none. */
export async function loadMentionGroups(projectId: string): Promise<MentionGroup[]> {
  const [groups, members] = await Promise.all([listProjectGroups(supabase, projectId), listProjectGroupMembers(supabase, projectId)]);
  return groups.map((g) => ({ id: g.id, name: g.name, memberCount: members.filter((m) => m.group_id === g.id).length }));
}

/** The project's mention candidates, groups reloaded when the project or the refresh key changes. */
export function useMentionCandidates(
  projectId: string,
  members: readonly MentionMember[],
  lang: Lang,
  refreshKey: unknown = 0,
): MentionCandidate[] {
  const [groups, setGroups] = useState<readonly MentionGroup[]>([]);
  useEffect(() => {
    let live = true;
    loadMentionGroups(projectId).then(
      (found) => live && setGroups(found),
      () => live && setGroups([]),
    );
    return () => {
      live = false;
    };
  }, [projectId, refreshKey]);
  return useMemo(() => mentionCandidates(groups, members, lang), [groups, members, lang]);
}
