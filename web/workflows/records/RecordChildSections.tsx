// A record drawer's discussion and attachments: comments, activity and watchers, then the
// files with their upload and download.
import type { DiscussionTexts, RecordDiscussionProps } from "./RecordDiscussion";
import { RecordDiscussion } from "./RecordDiscussion";
import { RecordAttachments, type RecordAttachmentsProps } from "./RecordAttachments";
import type { RecordActivity } from "./types";

export interface RecordChildSectionsProps<Activity extends RecordActivity> {
  record: {
    discussion: Omit<RecordDiscussionProps, "texts" | "activity">;
    children: { activity: readonly Activity[]; attachments: RecordAttachmentsProps["attachments"] };
    canCollaborate: boolean;
    busy: boolean;
    upload: (file: File) => void;
    download: (path: string) => void;
  };
  texts: DiscussionTexts & RecordAttachmentsProps["texts"];
  activityText: (entry: Activity) => string;
  attachmentsHeading: string;
  marksGuests: boolean;
}

export function RecordChildSections<Activity extends RecordActivity>(props: RecordChildSectionsProps<Activity>) {
  const { record, texts } = props;
  return (
    <>
      <RecordDiscussion
        {...record.discussion}
        texts={texts}
        activity={record.children.activity.map((entry) => ({ ...entry, text: props.activityText(entry) }))}
      />
      <RecordAttachments
        heading={props.attachmentsHeading}
        attachments={record.children.attachments}
        texts={texts}
        marksGuests={props.marksGuests}
        canUpload={record.canCollaborate}
        busy={record.busy}
        onUpload={record.upload}
        onDownload={record.download}
      />
    </>
  );
}
