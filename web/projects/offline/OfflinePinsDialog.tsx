// The drawings kept on this device: how much they take, and removing them one by one.
import { useEffect } from "react";
import { Icon } from "../../core/ui/icon";
import { ShellIconButton } from "../../core/ui/shell/ShellIconButton";
import { Spinner } from "../../core/ui/shell/Spinner";
import type { OfflinePin } from "../../markups/offline/pinStore";
import { useOfflinePins } from "../../markups/offline/OfflinePinsProvider";
import type { Lang } from "../../text/language";
import type { Translator } from "../../text/translator";
import { ProjectDialog } from "../ProjectDialog";
import { formatStorageSize, usagePercent } from "./storage-size";

export interface OfflinePinsDialogProps {
  t: Translator;
  lang: Lang;
  onClose: () => void;
}

export function OfflinePinsDialog({ t, lang, onClose }: OfflinePinsDialogProps) {
  const pins = useOfflinePins();
  const refresh = pins?.refresh;
  useEffect(() => {
    void refresh?.();
    // Once per opening: the provider hands a new refresh after every reload.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const usage = pins?.usage ?? null;
  const percent = usage ? usagePercent(usage.usageBytes, usage.quotaBytes) : null;
  const markupCount = (pin: OfflinePin) => `${pin.markupCount}${lang === "ko" ? "" : " "}${t("off_markups_unit")}`;
  const pinned = pins?.pins ?? [];
  const pinnedBytes = usage?.pinnedBytes ?? pinned.reduce((sum, pin) => sum + pin.pdfBytes, 0);

  return (
    <ProjectDialog title={t("off_title")} closeLabel={t("off_close")} onClose={onClose}>
      <div className="pj-form">
        <p className="pj-aside">{t("off_desc")}</p>
        <p className="pj-row__title" data-testid="off-summary">
          {pinned.length} · {formatStorageSize(pinnedBytes)}
        </p>
        {usage && percent !== null && (
          <div className="pj-usage">
            <span className="pj-row__sub">
              {formatStorageSize(usage.usageBytes)} / {formatStorageSize(usage.quotaBytes)}
            </span>
            <div className="pj-usage__bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(percent)}>
              <span style={{ width: `${percent}%` }} />
            </div>
          </div>
        )}
        {usage?.persisted && <p className="pj-row__sub">{t("off_persisted")}</p>}
        {pinned.length === 0 ? (
          <p className="pj-aside">{t("off_empty")}</p>
        ) : (
          <ul className="pj-rows" aria-label={t("off_title")}>
            {pinned.map((pin) => (
              <li key={pin.sheetId} className="pj-row" data-sheet-id={pin.sheetId}>
                <span className="pj-row__main">
                  <span className="pj-row__title">
                    {pin.code} {pin.name}
                  </span>
                  <span className="pj-row__sub">
                    {pin.projectName}
                    {pin.status === "complete" && ` · ${formatStorageSize(pin.pdfBytes)} · ${markupCount(pin)}`}
                  </span>
                </span>
                {pin.status === "pending" && <Spinner size={14} />}
                {pin.status === "error" && (
                  <span className="pj-row__sub pj-row__sub--danger" title={pin.error}>
                    <Icon name="warn" size={12} /> {t("off_failed")}
                  </span>
                )}
                <ShellIconButton
                  name="trash"
                  size={15}
                  tip={`${t("off_unpin")} ${pin.code}`}
                  disabled={pins?.busy.has(pin.sheetId) ?? true}
                  onClick={() => void pins?.unpin(pin.sheetId)}
                />
              </li>
            ))}
          </ul>
        )}
      </div>
    </ProjectDialog>
  );
}
