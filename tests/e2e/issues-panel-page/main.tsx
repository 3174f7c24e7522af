// The editor's issue panel on a page of its own, hosted the way the editor hosts it: the
// page owns the issue list and the pending pin. The browser test places pins through
// window.__nvPanel; the session is the application's own (same origin).
import "../../../web/app/namespaces";
import { useCallback, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { supabase } from "../../../web/core/backend/client";
import { ConfirmProvider } from "../../../web/core/feedback/confirm";
import "../../../web/core/ui/base.css";
import "../../../web/core/ui/tokens.css";
import { LangContext } from "../../../web/text/lang";
import { EditorIssuePanel } from "../../../web/workflows/issues/EditorIssuePanel";
import type { PendingPin } from "../../../web/workflows/issues/IssueCreateForm";
import type { IssueMember } from "../../../web/workflows/issues/people";
import { listIssues, listIssueStamps } from "../../../web/workflows/issues/service";
import type { Issue, IssueStamp } from "../../../web/workflows/issues/types";

const params = new URLSearchParams(location.search);
const projectId = params.get("project")!;
// More members of the project, as JSON [{id, name, email}], for mentions.
const otherMembers: IssueMember[] = JSON.parse(params.get("members") ?? "[]");
const centred: { x: number; y: number }[] = [];
const hook: { placePin?: (pin: PendingPin) => void; centred: typeof centred } = { centred };
(window as unknown as { __nvPanel: typeof hook }).__nvPanel = hook;

function Host({ meId }: { meId: string }) {
  const [issues, setIssues] = useState<Issue[]>([]);
  const [stamps, setStamps] = useState<IssueStamp[]>([]);
  const [pending, setPending] = useState<PendingPin | null>(null);
  const [placing, setPlacing] = useState(false);
  const refresh = useCallback(async () => setIssues(await listIssues(supabase, projectId)), []);
  const refreshStamps = useCallback(async () => setStamps(await listIssueStamps(supabase, projectId)), []);
  useEffect(() => {
    hook.placePin = setPending;
    void Promise.all([refresh(), refreshStamps()]).then(() => (document.title = "ready"));
  }, [refresh, refreshStamps]);
  return (
    <EditorIssuePanel
      projectId={projectId}
      sheetId={params.get("sheet")}
      chainId={params.get("sheet")}
      sheetNumber={params.get("sheetNo")}
      members={[{ id: meId, name: "Road A", status: "active" }, ...otherMembers]}
      role={params.get("role") ?? "owner"}
      meId={meId}
      issues={issues}
      stamps={stamps}
      onStampsChanged={refreshStamps}
      onRefresh={refresh}
      onCenterOnPin={(pin) => centred.push(pin)}
      onTogglePinPlacement={() => setPlacing((on) => !on)}
      canPin
      onClearPendingPin={() => setPending(null)}
      pinPlacement={placing}
      pendingPin={pending}
    />
  );
}

void supabase!.auth.getSession().then(({ data }) => {
  createRoot(document.getElementById("root")!).render(
    <LangContext.Provider value={{ lang: "en", setLang: () => {} }}>
      <ConfirmProvider>
        <Host meId={data.session!.user.id} />
      </ConfirmProvider>
    </LangContext.Provider>,
  );
});
