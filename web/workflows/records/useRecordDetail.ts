// What every record drawer holds: the viewer's rights, the active members and how a user is
// named, one busy flag with one error bar, the children (comments, activity, watchers,
// attachments, and a family's own list) loaded together, and the family's writes wrapped so
// a change reloads the list and the children and a refusal lands in the error bar.
import { useCallback, useEffect, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { useConfirm } from "../../core/feedback/confirm";
import { hasProjectPermission } from "../../core/identity/project-roles";
import type { ProjectView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { errorText, workflowErrorMessage, type WorkflowDetailTexts } from "../status";
import type { Client, RecordChildren } from "./records";
import type { RecordDiscussionProps } from "./RecordDiscussion";
import { openSignedDownload } from "./RecordAttachments";
import { useRecordAction } from "./useRecordAction";

/** A family's children and the writes its drawer makes through the shared sections. */
export interface RecordFamily<Comment, Activity, Watcher, Attachment> {
  readonly children: RecordChildren<Comment, Activity, Watcher, Attachment>;
  readonly setStatus: (client: Client, id: string, status: string, expected: string | null) => Promise<unknown>;
  readonly setBall: (client: Client, id: string, holder: string | null) => Promise<unknown>;
  readonly upload: (client: Client, projectId: string, id: string, file: File) => Promise<unknown>;
  readonly remove: (client: Client, id: string) => Promise<void>;
}

export interface RecordDetailOptions<Comment, Activity, Watcher, Attachment, Own, Status extends string> {
  record: { readonly id: string; readonly created_by: string | null; readonly ball_in_court: string | null; readonly updated_at: string };
  project: ProjectView;
  meId: string;
  family: RecordFamily<Comment, Activity, Watcher, Attachment>;
  /** A family's own child list, loaded with the others. */
  loadOwn?: (recordId: string) => Promise<Own>;
  /** The family's texts: how a guest is named, status labels and refusal texts. */
  text: { readonly external: string; readonly status: Readonly<Record<Status, string>>; readonly detail: WorkflowDetailTexts };
  normalizeStatus: (status: string) => Status;
  onClose: () => void;
  onChanged: () => void | Promise<void>;
}

interface Children<Comment, Activity, Watcher, Attachment> {
  comments: Comment[];
  activity: Activity[];
  watchers: Watcher[];
  attachments: Attachment[];
}

export function useRecordDetail<
  Comment extends RecordDiscussionProps["comments"][number],
  Activity,
  Watcher extends { user_id: string },
  Attachment,
  Own = never,
  Status extends string = string,
>(options: RecordDetailOptions<Comment, Activity, Watcher, Attachment, Own, Status>) {
  const { record, project, meId, family } = options;
  const service = family.children;
  const confirm = useConfirm();
  const role = project.myRole;
  const canManage = hasProjectPermission(role, "uploadSheets");
  const canCollaborate = hasProjectPermission(role, "comment");
  const canDelete = hasProjectPermission(role, "deleteProject");
  const isCreator = !!meId && record.created_by === meId;
  const canEditFields = canManage || isCreator || (!!meId && record.ball_in_court === meId);
  const { text, normalizeStatus } = options;
  const meLabel = useDictionary().issues.me;
  const { busy, error, setError, run } = useRecordAction((failure) =>
    workflowErrorMessage(failure, (status) => text.status[normalizeStatus(status)], text.detail),
  );
  const [children, setChildren] = useState<Children<Comment, Activity, Watcher, Attachment>>({ comments: [], activity: [], watchers: [], attachments: [] });
  const [own, setOwn] = useState<Own | null>(null);

  const members = project.members.filter((m) => m.status === "active");
  const externalLabel = text.external;
  const nameOf = useCallback(
    (id: string | null) => (id ? project.members.find((m) => m.id === id)?.name || id.slice(0, 8) : externalLabel),
    [project.members, externalLabel],
  );
  const loadOwn = useRef(options.loadOwn);
  loadOwn.current = options.loadOwn;
  const reloadChildren = useCallback(async () => {
    try {
      const [comments, activity, watchers, attachments, ownRows] = await Promise.all([
        service.listComments(supabase, record.id),
        service.listActivity(supabase, record.id),
        service.listWatchers(supabase, record.id),
        service.listAttachments(supabase, record.id),
        loadOwn.current?.(record.id) ?? null,
      ]);
      setChildren({ comments, activity, watchers, attachments });
      setOwn(ownRows);
    } catch (failure) {
      setError(errorText(failure));
    }
  }, [service, record.id, setError]);
  useEffect(() => {
    void reloadChildren();
  }, [reloadChildren, record.updated_at]);

  /** The list, then the children: a status or holder change also writes activity. */
  const afterChange = async () => {
    await options.onChanged();
    await reloadChildren();
  };
  const changeStatus = (to: string, expected: string) =>
    void run(async () => {
      await family.setStatus(supabase, record.id, to, expected);
      await afterChange();
    }, true);
  const changeBall = (holder: string | null) =>
    void run(async () => {
      await family.setBall(supabase, record.id, holder);
      await afterChange();
    });
  const upload = (file: File) =>
    void run(async () => {
      await family.upload(supabase, project.id, record.id, file);
      await reloadChildren();
    });
  const download = (path: string) => void openSignedDownload(service.attachmentUrl(supabase, path));
  const remove = async (texts: { delete: string; deleteConfirm: string }) => {
    if (!(await confirm({ title: texts.delete, message: texts.deleteConfirm, danger: true, confirmLabel: texts.delete }))) return;
    if (await run(() => family.remove(supabase, record.id))) {
      options.onClose();
      await options.onChanged();
    }
  };

  /** The discussion's props but its texts and activity lines. */
  const discussion = {
    comments: children.comments,
    watchers: children.watchers,
    projectId: project.id,
    members,
    nameOf,
    meId,
    meLabel,
    canComment: canCollaborate,
    canManage,
    actions: {
      comment: (body: string) => service.addComment(supabase, record.id, body),
      addWatcher: (userId: string) => service.addWatcher(supabase, record.id, userId),
      removeWatcher: (userId: string) => service.removeWatcher(supabase, record.id, userId),
    },
    onChanged: reloadChildren,
    onError: setError,
  };

  return {
    kind: service.family,
    recordId: record.id,
    canManage, canCollaborate, canDelete, isCreator, canEditFields,
    members, nameOf, busy, error, setError, run, children, own, reloadChildren, afterChange,
    changeStatus, changeBall, upload, download, remove, discussion,
  };
}
