// The template editor's unsaved section edits, one per section title. They outlive reloads of
// the report (a redraft, review or status change of another section moves its revision) and
// go only when their own section is saved, cancelled or redrafted, or the report is published.
import { useCallback, useEffect, useState } from "react";
import type { SectionTable } from "../sections/types";

export type SectionDraft = { text?: string; table?: SectionTable };

export interface SectionDrafts {
  drafts: Readonly<Record<string, SectionDraft>>;
  put: (title: string, draft: SectionDraft) => void;
  drop: (title: string) => void;
}

export function useSectionDrafts(published: boolean): SectionDrafts {
  const [drafts, setDrafts] = useState<Record<string, SectionDraft>>({});
  useEffect(() => {
    if (published) setDrafts({});
  }, [published]);
  const put = useCallback((title: string, draft: SectionDraft) => setDrafts((d) => ({ ...d, [title]: draft })), []);
  const drop = useCallback((title: string) => setDrafts(({ [title]: _gone, ...rest }) => rest), []);
  return { drafts, put, drop };
}
