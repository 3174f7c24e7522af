// The router's status toast: the error with retry and close, else the upload progress or
// the syncing note while busy.
import { fillPlaceholders, type Translator } from "../text/translator";
import { ShellButton } from "../core/ui/shell/ShellButton";
import type { UploadProgress } from "./shell-actions";

export interface StatusToastProps {
  t: Translator;
  busy: boolean;
  error: string;
  progress: UploadProgress | null;
  onRetry: () => void;
  onDismiss: () => void;
}

export function StatusToast({ t, busy, error, progress, onRetry, onDismiss }: StatusToastProps) {
  if (!busy && !error) return null;
  return (
    <div className="rt-status" role="status" aria-live="polite">
      {error ? (
        <>
          <span className="rt-status__error">{error}</span>
          <div className="rt-status__actions">
            <ShellButton size="sm" onClick={onRetry}>
              {t("sh_retry")}
            </ShellButton>
            <ShellButton size="sm" variant="ghost" icon="close" aria-label={t("sh_dismiss")} title={t("sh_dismiss")} onClick={onDismiss} />
          </div>
        </>
      ) : progress ? (
        <div className="rt-status__progress">
          <span className="rt-status__file">
            {progress.fileName}
            {progress.totalFiles > 1 && ` (${progress.fileIdx}/${progress.totalFiles})`}
          </span>
          <span>{fillPlaceholders(t("sh_uploading"), { pct: progress.pct })}</span>
          <progress max={100} value={progress.pct} />
        </div>
      ) : (
        <span>{t("sh_syncing")}</span>
      )}
    </div>
  );
}
