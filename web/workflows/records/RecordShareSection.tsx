// The guest links of an RFI or a submittal: the link section with the family's texts and
// colours, issuing, listing and revoking links to this record.
import { useCallback } from "react";
import { supabase } from "../../core/backend/client";
import { ExternalShareSection, type ExternalShareSectionProps } from "../guest/ExternalShareSection";
import { createExternalToken, listExternalTokens, revokeExternalToken } from "../guest/links";

export function RecordShareSection(props: {
  record: { kind: "rfi" | "submittal"; recordId: string; canManage: boolean };
  texts: ExternalShareSectionProps["texts"];
  colors: ExternalShareSectionProps["colors"];
}) {
  const { kind, recordId, canManage } = props.record;
  const list = useCallback(() => listExternalTokens(supabase, kind, recordId), [kind, recordId]);
  return (
    <ExternalShareSection
      canManage={canManage}
      texts={props.texts}
      colors={props.colors}
      list={list}
      create={(scope, ttlHours) => createExternalToken(supabase, kind, { targetId: recordId, scope, ttlHours })}
      revoke={(id) => revokeExternalToken(supabase, id)}
    />
  );
}
