// One list of catalogue rows: reloads when its filter changes (latest answer wins), deletes
// one row at a time after a confirmation, and keeps the last error for the tab's error bar.
import { useCallback, useEffect, useState } from "react";
import { useConfirm } from "../../core/feedback/confirm";
import type { Translator } from "../../text/translator";
import { useLatestWins } from "../latest";
import { failureText } from "../failure";

export function useCatalogList<T extends { id: string }>(load: () => Promise<T[]>, remove: (id: string) => Promise<void>, t: Translator) {
  const latest = useLatestWins();
  const confirm = useConfirm();
  const [rows, setRows] = useState<T[] | null>(null);
  const [error, setError] = useState("");
  const [deletingId, setDeletingId] = useState<string | null>(null);

  const reload = useCallback(async () => {
    try {
      const answer = await latest.run(load);
      if (!answer.stale) {
        setRows(answer.value);
        setError("");
      }
    } catch (failure) {
      setError(failureText(failure, t));
    }
  }, [latest, load]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const askDelete = async (row: T) => {
    const ok = await confirm({ title: t("cat_delete"), message: t("cat_delete_confirm"), danger: true, confirmLabel: t("cat_delete"), cancelLabel: t("cat_cancel") });
    if (!ok) return;
    setDeletingId(row.id);
    let refused: string | null = null;
    try {
      await remove(row.id);
    } catch (failure) {
      refused = failureText(failure, t);
    } finally {
      setDeletingId(null);
    }
    await reload();
    // The reload clears the bar; the refusal is what the user must still see.
    if (refused) setError(refused);
  };

  return { rows, error, setError, deletingId, reload, askDelete };
}
