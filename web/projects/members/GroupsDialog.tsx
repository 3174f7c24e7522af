// Member groups: the groups on the left, the chosen group's active members as checkboxes on
// the right. Owners and editors change them; everyone else reads.
import { useCallback, useEffect, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { apiErrorDetail } from "../../core/diag/api-error";
import { useConfirm } from "../../core/feedback/confirm";
import { ShellIconButton } from "../../core/ui/shell/ShellIconButton";
import { ProjectDialog } from "../ProjectDialog";
import { useDictionary } from "../../text/lang";
import type { MemberEntry } from "../service";
import {
  addGroupMember,
  createProjectGroup,
  DEFAULT_GROUP_COLOR,
  deleteProjectGroup,
  listProjectGroupMembers,
  listProjectGroups,
  removeGroupMember,
  type ProjectGroup,
  type ProjectGroupMember,
} from "../service/groups";
import { NamedColourForm } from "../tags/NamedColourForm";
import { swatchColour } from "../tags/swatch";

export interface GroupsDialogProps {
  projectId: string;
  members: readonly MemberEntry[];
  canManage: boolean;
  onClose: () => void;
}

export function GroupsDialog({ projectId, members, canManage, onClose }: GroupsDialogProps) {
  const text = useDictionary().groups;
  const confirm = useConfirm();
  const [groups, setGroups] = useState<ProjectGroup[]>([]);
  const [memberships, setMemberships] = useState<ProjectGroupMember[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [error, setError] = useState("");
  const load = useRef(0);
  const active = members.filter((m) => m.status === "active");

  const reload = useCallback(async () => {
    const mine = ++load.current;
    try {
      const [nextGroups, nextMembers] = await Promise.all([listProjectGroups(supabase, projectId), listProjectGroupMembers(supabase, projectId)]);
      if (mine !== load.current) return;
      setGroups(nextGroups);
      setMemberships(nextMembers);
      setSelectedId((id) => (id !== null && nextGroups.some((g) => g.id === id) ? id : (nextGroups[0]?.id ?? null)));
    } catch (failure) {
      setError(apiErrorDetail(failure));
    }
  }, [projectId]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const write = async (action: () => Promise<unknown>) => {
    setError("");
    try {
      await action();
    } catch (failure) {
      setError(apiErrorDetail(failure));
    }
    await reload();
  };

  const add = async (entry: { name: string; color: string }) => {
    setError("");
    let added = false;
    try {
      const group = await createProjectGroup(supabase, projectId, entry);
      if (group) setSelectedId(group.id);
      added = true;
    } catch (failure) {
      setError(apiErrorDetail(failure));
    }
    await reload();
    return added;
  };

  const remove = async (group: ProjectGroup) => {
    if (await confirm({ title: text.delete, message: text.deleteConfirm, danger: true, confirmLabel: text.delete })) {
      await write(() => deleteProjectGroup(supabase, group.id));
    }
  };

  const isMember = (groupId: string, userId: string) => memberships.some((m) => m.group_id === groupId && m.user_id === userId);
  const toggle = (groupId: string, userId: string, on: boolean) => {
    setMemberships((rows) => (on ? [...rows, { group_id: groupId, user_id: userId, project_id: projectId }] : rows.filter((m) => !(m.group_id === groupId && m.user_id === userId))));
    void write(() => (on ? addGroupMember(supabase, groupId, userId, projectId) : removeGroupMember(supabase, groupId, userId)));
  };

  const selected = groups.find((g) => g.id === selectedId) ?? null;
  return (
    <ProjectDialog title={text.manageTitle} closeLabel={text.close} onClose={onClose} wide error={error}>

      <div className="pj-split">
        <div className="pj-form">
          {groups.length === 0 ? (
            <p className="pj-aside">{text.addedEmpty}</p>
          ) : (
            <ul className="pj-rows" aria-label={text.manageTitle}>
              {groups.map((group) => (
                <li key={group.id} className="pj-row" data-group-id={group.id} aria-current={group.id === selectedId}>
                  <button type="button" className="pj-row__main pj-pick" aria-pressed={group.id === selectedId} onClick={() => setSelectedId(group.id)}>
                    <span className="pj-dot" style={{ background: swatchColour(group.color, DEFAULT_GROUP_COLOR) }} aria-hidden />
                    {group.name} <span className="pj-aside">{text.memberCount(memberships.filter((m) => m.group_id === group.id).length)}</span>
                  </button>
                  {canManage && <ShellIconButton name="trash" size={15} tip={`${text.delete} ${group.name}`} onClick={() => void remove(group)} />}
                </li>
              ))}
            </ul>
          )}
          {canManage && <NamedColourForm text={text} defaultColour={DEFAULT_GROUP_COLOR} onAdd={add} />}
        </div>
        <fieldset className="pj-form" disabled={!selected}>
          {selected ? (
            <>
              <legend>{text.membersLabel(selected.name)}</legend>
              {active.map((m) => (
                <label key={m.id} className="pj-toolbar">
                  <input type="checkbox" checked={isMember(selected.id, m.id)} disabled={!canManage} onChange={(e) => toggle(selected.id, m.id, e.target.checked)} />
                  {m.name} <span className="pj-aside">{m.email}</span>
                </label>
              ))}
            </>
          ) : (
            <p className="pj-aside">{text.selectHint}</p>
          )}
        </fieldset>
      </div>
    </ProjectDialog>
  );
}
