// The drawing editor on a page of its own with the live session the router does not hand it
// yet: the sheet's file, its members and the application's markup callbacks. The session is
// the application's own (same origin).
import "../../../web/app/namespaces";
import { createRoot } from "react-dom/client";
import { supabase } from "../../../web/core/backend/client";
import { ConfirmProvider } from "../../../web/core/feedback/confirm";
import "../../../web/core/ui/base.css";
import "../../../web/core/ui/tokens.css";
import { DrawingEditor } from "../../../web/editor/controller/DrawingEditor";
import type { EditorMember } from "../../../web/editor/contract";
import { createMarkupCallbacks } from "../../../web/markups/callbacks";
import type { ProjectRole } from "../../../web/core/identity/project-roles";

const params = new URLSearchParams(location.search);
const projectId = params.get("project")!;
const sheetId = params.get("sheet")!;
const client = supabase!;

async function start() {
  const { data } = await client.auth.getSession();
  const userId = data.session!.user.id;
  const [{ data: sheet }, { data: memberRows }] = await Promise.all([
    client.from("sheets").select("storage_path").eq("id", sheetId).single(),
    client.from("project_members").select("user_id, role").eq("project_id", projectId),
  ]);
  const file = await client.storage.from("drawings").download((sheet as { storage_path: string }).storage_path);
  const bytes = new Uint8Array(await file.data!.arrayBuffer());
  const members: EditorMember[] = ((memberRows ?? []) as { user_id: string; role: ProjectRole }[]).map((m) => ({ id: m.user_id, name: m.user_id.slice(0, 6), role: m.role, color: "#2563eb" }));
  const role = members.find((m) => m.id === userId)!.role;
  const callbacks = createMarkupCallbacks({ getContext: () => ({ currentSheetId: sheetId, viewedSheetId: sheetId, projectId, userId, online: true }) });
  createRoot(document.getElementById("root")!).render(
    <ConfirmProvider>
      <DrawingEditor
        initialFile={{ bytes, name: "A-201.pdf", type: "application/pdf" }}
        currentUserId={userId}
        myRole={role}
        online
        issuesCtx={{ projectId, sheetId, chainId: sheetId, members, role }}
        onLoadMarkups={callbacks.onLoadMarkups}
        onPersistMarkups={callbacks.onPersistMarkups}
        onAutoShareMarkups={callbacks.onAutoShareMarkups}
        onDeleteMarkups={callbacks.onDeleteMarkups}
        onPublishMarkups={callbacks.onPublishMarkups}
        onSetReview={callbacks.onSetReview}
        onOwnerEditMarkup={callbacks.onOwnerEditMarkup}
      />
    </ConfirmProvider>,
  );
  document.title = "ready";
}

void start();
