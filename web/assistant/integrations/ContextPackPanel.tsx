// One activity's context pack: the project's ledger in brief, as the agent saw it.
import { useEffect, useState } from "react";
import { useDictionary } from "../../text/lang";
import type { ActivityService, ContextPack } from "./activity-service";
import { evidenceLine, hiddenCount } from "./activity-rules";

export function ContextPackPanel({ service, projectId }: { service: ActivityService; projectId: string }) {
  const text = useDictionary().axReview;
  const [pack, setPack] = useState<ContextPack | null | undefined>(undefined);
  useEffect(() => {
    let live = true;
    setPack(undefined);
    void service.contextPack(projectId).then((answer) => live && setPack(answer));
    return () => {
      live = false;
    };
  }, [service, projectId]);
  if (pack === undefined) return <p className="ig-note">{text.packLoading}</p>;
  if (pack === null) return <p className="ig-error">{text.packError}</p>;
  const subject = pack.subject ?? {};
  const fact =
    subject.fact_status === "unknown" ? text.packFactUnknown : subject.fact_status === "confirmed_empty" ? text.packFactConfirmedEmpty : null;
  const evidence = evidenceLine(pack, text);
  const hidden = hiddenCount(pack);
  return (
    <div className="ig-pack">
      <strong>{text.packTitle}</strong>
      <p className="ig-note">
        {text.packSubject}: {subject.name || subject.type || pack.subject_type}
        {fact && ` — ${fact}`}
      </p>
      <p className="ig-note" title={evidence.hint}>
        {evidence.line}
      </p>
      <p className="ig-note">
        {text.packEvents(pack.events?.length ?? 0)} · {text.packChanges(pack.changes?.length ?? 0)}
      </p>
      {hidden > 0 && <p className="ig-note">{text.packHidden(hidden)}</p>}
    </div>
  );
}
