// One console action at a time: while one runs, every control asks `busy` and stays disabled.
// A failure goes to `report` (the console's alert line, or a toast inside a dialog).
import { useCallback, useRef, useState } from "react";
import { useConfirm, type ConfirmRequest } from "../core/feedback/confirm";
import { useToast } from "../core/feedback/toast";
import type { Translator } from "../text/translator";
import type { WriteResult } from "./admin-service";

export interface AdminAction {
  /** The key of the running action, or null. */
  busy: string | null;
  /** Runs the call unless another runs; true when it succeeded (then `success` is toasted). */
  run: (key: string, call: () => Promise<WriteResult>, success?: string) => Promise<boolean>;
  /** A switch: on at once, off only after the danger confirmation. */
  flip: (key: string, on: boolean, offConfirm: ConfirmRequest, call: () => Promise<WriteResult>) => Promise<boolean>;
}

export function useAdminAction(t: Translator, report: (message: string) => void): AdminAction {
  const toast = useToast();
  const confirm = useConfirm();
  const running = useRef<string | null>(null);
  const [busy, setBusy] = useState<string | null>(null);

  const run = useCallback<AdminAction["run"]>(
    async (key, call, success) => {
      if (running.current) return false;
      running.current = key;
      setBusy(key);
      try {
        const result = await call();
        if (!result.ok) {
          report(result.error || t("admin_action_failed"));
          return false;
        }
        if (success) toast.success(success);
        return true;
      } finally {
        running.current = null;
        setBusy(null);
      }
    },
    [report, t, toast],
  );

  const flip = useCallback<AdminAction["flip"]>(
    async (key, on, offConfirm, call) => {
      if (running.current) return false;
      if (!on) {
        const sure = await confirm({ danger: true, confirmLabel: t("admin_orgs_off"), cancelLabel: t("admin_cancel"), ...offConfirm });
        if (!sure) return false;
      }
      return run(key, call, t(on ? "admin_orgs_on_done" : "admin_orgs_off_done"));
    },
    [confirm, run, t],
  );

  return { busy, run, flip };
}
