// The router's side of the chat: whether the panel is open and on which channel, and the
// drawing location passed between the chat and the editor.
import { useCallback, useMemo, useRef, useState } from "react";
import type { ChatLauncherProject, ChatTarget } from "../communication/chat/ChatLauncher";
import type { PendingDrawingRef } from "../communication/chat/model";
import type { DrawingRef } from "../communication/chat/service";
import type { DrawingPinSpot } from "../editor/contract";
import type { ProjectView } from "../projects/service";
import type { EditorState } from "./open-sheet";

export interface ChatBridgeDeps {
  editor: () => { state: EditorState; open: boolean; project: ProjectView | null };
  focusPin: (pin: DrawingPinSpot) => void;
  /** Opens the sheet of another project or of a closed editor; the pin is focused once it opens. */
  openSheet: (projectId: string, sheetId: string) => void;
}

export function chatProjects(projects: readonly ProjectView[]): ChatLauncherProject[] {
  return projects.map((p) => ({
    id: p.id,
    name: p.name,
    myRole: p.myRole,
    members: p.members.map((m) => ({ id: m.id, name: m.name, email: m.email, role: m.role, status: m.status })),
  }));
}

export function useChatBridge(deps: ChatBridgeDeps) {
  const [open, setOpen] = useState(false);
  const [target, setTarget] = useState<ChatTarget | null>(null);
  const [pendingRef, setPendingRef] = useState<PendingDrawingRef | null>(null);
  const [armNonce, setArmNonce] = useState<number | undefined>(undefined);
  // The pin a chat reference asks for while its sheet is still being opened.
  const waitingPin = useRef<DrawingPinSpot | null>(null);
  const latest = useRef(deps);
  latest.current = deps;

  const openChannel = useCallback((next: ChatTarget) => {
    setTarget(next);
    setOpen(true);
  }, []);

  // The panel steps aside while the user picks the spot on the drawing.
  const arm = useCallback(() => {
    setOpen(false);
    setArmNonce((n) => (n ?? 0) + 1);
  }, []);

  const onDrawingPinCaptured = useCallback((spot: DrawingPinSpot) => {
    const { state, project } = latest.current.editor();
    const sheetId = state.viewedSheetId;
    if (!project || !sheetId) return;
    const sheet = project.sheets.find((s) => s.id === sheetId);
    setPendingRef({
      projectId: project.id,
      chainId: state.chainId ?? sheetId,
      sheetId,
      page: spot.page,
      x: spot.x,
      y: spot.y,
      sheetName: sheet?.name || sheet?.code || "",
    });
    setOpen(true);
  }, []);

  const openDrawingRef = useCallback((projectId: string, ref: DrawingRef) => {
    const { state, open: editorOpen, project } = latest.current.editor();
    const pin = { page: ref.page_index, x: ref.pin_x, y: ref.pin_y };
    const sameSheet = state.viewedSheetId === ref.sheet_id || (!!state.chainId && state.chainId === ref.chain_id);
    if (editorOpen && project?.id === projectId && sameSheet) return latest.current.focusPin(pin);
    waitingPin.current = pin;
    latest.current.openSheet(projectId, ref.sheet_id);
  }, []);

  /** The pin to focus on the sheet being opened, once. */
  const takeWaitingPin = useCallback(() => {
    const pin = waitingPin.current;
    waitingPin.current = null;
    return pin ?? undefined;
  }, []);

  return useMemo(
    () => ({
      open, setOpen, target, openChannel, consumeTarget: () => setTarget(null),
      pendingRef, clearPendingRef: () => setPendingRef(null), armNonce, arm, onDrawingPinCaptured, openDrawingRef, takeWaitingPin,
    }),
    [open, target, openChannel, pendingRef, armNonce, arm, onDrawingPinCaptured, openDrawingRef, takeWaitingPin],
  );
}
