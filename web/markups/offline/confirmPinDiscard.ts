import { diagWarn } from "../../core/diag/log";
import type { Confirm } from "../../core/feedback/confirm";
import type { Dictionary } from "../../text/dictionary";
import { baselineFromEntries, flushDiff } from "../baseline";
import { ownMarkups } from "./flush";
import type { OfflinePinStore } from "./pinStore";

/** Whether the sheet may be unpinned: yes without unsynced edits, else only when the user agrees to lose them. */
export async function confirmPinDiscard(
  store: OfflinePinStore,
  sheetId: string,
  confirm: Confirm,
  texts: Dictionary["mobile"]["offline"],
): Promise<boolean> {
  const dirty = await store.getDirty(sheetId);
  if (!dirty) return true;
  let message: string;
  try {
    const [cached, entries, tombstones] = await Promise.all([
      store.getCachedMarkups(sheetId),
      store.loadBaseline(sheetId),
      store.loadTombstones(sheetId),
    ]);
    const pending = flushDiff(ownMarkups(cached ?? [], dirty.userId), baselineFromEntries(entries), tombstones);
    message = texts.discardBody(pending.upserts.length, pending.deletes.length);
  } catch {
    diagWarn("offline", "폐기 확인 건수 계산 실패 — 숫자 없는 경고로 대체", { sheet: sheetId.slice(0, 8) });
    message = texts.discardBodyUnknown;
  }
  return confirm({
    title: texts.discardTitle,
    message,
    danger: true,
    confirmLabel: texts.discardConfirm,
    cancelLabel: texts.discardCancel,
  });
}
