// One drawing in the drawing-sets tab: thumbnail, badges, favourite and its actions.
import { useState } from "react";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { Icon } from "../../core/ui/icon";
import { SheetThumbCard } from "../../core/ui/shell/SheetThumbCard";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellIconButton } from "../../core/ui/shell/ShellIconButton";
import { Spinner } from "../../core/ui/shell/Spinner";
import { useDictionary } from "../../text/lang";
import { countText } from "../../text/translator";
import { apiErrorMessage, ApiError } from "../../core/diag/api-error";
import { useOfflinePins } from "../../markups/offline/OfflinePinsProvider";
import { getSheetThumbnail, type SheetView } from "../service";
import type { ProjectTabContext } from "../page/tab-context";
import { scaleText } from "./bulk-delete";
import { ShareSheetDialog } from "./ShareSheetDialog";
import { setLabel, sheetTexts } from "./sheet-texts";
import { DEFAULT_TAG_COLOR, type ProjectTag } from "../service/tags";
import { swatchColour } from "../tags/swatch";
import { COLORED_REVIEW_STATUSES, REVIEW_STATUS_STYLES } from "../../markups/reviewStatus";

export interface SheetCardProps {
  ctx: ProjectTabContext;
  sheet: SheetView;
  selected: boolean;
  favorite: boolean;
  /** The drawing's tags, in the project's order. */
  tags?: readonly ProjectTag[];
  onAssignTags?: () => void;
  onSelect: (on: boolean) => void;
  onFavorite: () => void;
  onHistory: () => void;
  onEditMeta: () => void;
}

type Confirming = "lock" | "delete" | null;

export function SheetCard({ ctx, sheet, selected, favorite, tags = [], onAssignTags, onSelect, onFavorite, onHistory, onEditMeta }: SheetCardProps) {
  const { t, lang, project } = ctx;
  const text = sheetTexts(lang);
  const dict = useDictionary();
  const v = dict.version;
  const [confirming, setConfirming] = useState<Confirming>(null);
  const [sharing, setSharing] = useState(false);
  const [error, setError] = useState("");
  const role = project.myRole;
  const isOwner = role === "owner";
  const canDelete = role === "owner" || role === "editor";
  const canUpload = hasProjectPermission(role, "uploadSheets");
  const locked = sheet.lockedAt !== null;
  const pins = useOfflinePins();
  const pinned = pins?.pinnedIds.has(sheet.id) ?? false;
  const pinBusy = pins?.busy.has(sheet.id) ?? false;
  const pinTip = pinBusy ? t("off_pinning") : pinned ? t("off_unpin") : pins?.online ? t("off_pin") : t("off_pin_online_only");

  const run = async (action: () => Promise<void>, failText: string) => {
    setError("");
    setConfirming(null);
    try {
      await action();
    } catch (failure) {
      setError(failure instanceof ApiError ? apiErrorMessage(failure, t) : (failure instanceof Error && failure.message) || failText);
    }
  };
  const reviewBadges = COLORED_REVIEW_STATUSES.flatMap((status) => {
    const n = sheet.reviewStatusCounts[status] ?? 0;
    return n > 0 ? [[status, n] as const] : [];
  });

  return (
    <article className="pj-sheet-card" data-sheet-id={sheet.id}>
      {sharing && <ShareSheetDialog open sheet={sheet} onClose={() => setSharing(false)} />}
      <button type="button" className="pj-sheet-card__thumb" aria-label={`${t("pj_open")} ${sheet.code || sheet.name}`} title={t("pj_open")} onClick={() => ctx.onOpenSheet(sheet, {})}>
        <SheetThumbCard sheet={sheet} accent={project.color} loadThumbnail={getSheetThumbnail} />
        {pins?.pinStatus.get(sheet.id) === "complete" && (
          <span className="pj-tag" style={{ position: "absolute", top: 8, left: 8 }}>
            <Icon name="cloud" size={12} /> {text.offline}
          </span>
        )}
        {pins?.pinStatus.get(sheet.id) === "pending" && (
          <span className="pj-tag" style={{ position: "absolute", top: 8, left: 8 }} aria-busy="true">
            <Spinner size={12} /> {t("off_pinning")}
          </span>
        )}
        {locked && (
          <span className="pj-tag" style={{ position: "absolute", top: 8, right: 8 }} title={v.lockedHint}>
            <Icon name="lock" size={12} /> {v.lockBadge}
          </span>
        )}
      </button>
      <div className="pj-sheet-card__body">
        <div className="pj-sheet-card__row">
          <input type="checkbox" aria-label={sheet.code || sheet.name} checked={selected} onChange={(e) => onSelect(e.target.checked)} />
          <span className="pj-sheet-card__code">{sheet.code || "—"}</span>
          <span className="dv-grow" />
          {pins?.ready && (
            <ShellIconButton
              name="pin"
              size={16}
              active={pinned}
              tip={pinTip}
              aria-pressed={pinned}
              disabled={pinBusy || (!pins.online && !pinned)}
              onClick={() => void pins.togglePin(sheet, project)}
            />
          )}
          <ShellIconButton
            name="star"
            size={16}
            active={favorite}
            tip={favorite ? dict.tags.favoriteRemove : dict.tags.favoriteAdd}
            aria-pressed={favorite}
            onClick={onFavorite}
          />
          <span>{scaleText(sheet.calibration, text.scaleUnset, text.scaleMore)}</span>
        </div>
        <p className="pj-sheet-card__name">{sheet.name}</p>
        <div className="pj-sheet-card__row">
          <span className="pj-tag">{setLabel(sheet.set, t)}</span>
          {sheet.versionNo > 1 && <span className="pj-tag">v{sheet.versionNo}</span>}
          {sheet.revision && <span className="pj-tag">{sheet.revision}</span>}
          {sheet.discipline && <span className="pj-tag">{sheet.discipline}</span>}
          {sheet.floor && <span className="pj-tag">{sheet.floor}</span>}
          {sheet.zone && <span className="pj-tag">{sheet.zone}</span>}
          {sheet.markups > 0 && (
            <span className="pj-tag">
              {countText(t, lang, "pj_markups", sheet.markups)}
            </span>
          )}
          {reviewBadges.map(([status, n]) => (
            <span key={status} className="pj-tag" data-review={status} style={{ color: `var(${REVIEW_STATUS_STYLES[status].token})` }}>
              {dict.reviewStatus[status]} {n}
            </span>
          ))}
          {sheet.ai && <span className="pj-tag">{t("pj_ai")}</span>}
          {tags.map((tag) => (
            <span key={tag.id} className="pj-tag" data-tag-id={tag.id}>
              <span className="pj-dot" style={{ background: swatchColour(tag.color, DEFAULT_TAG_COLOR) }} aria-hidden />
              {tag.name}
            </span>
          ))}
        </div>
        <div className="pj-sheet-card__actions">
          {canUpload && <ShellIconButton name="edit" size={15} tip={dict.tags.sheetMeta.editMeta} onClick={onEditMeta} />}
          {onAssignTags && <ShellIconButton name="tag" size={15} tip={dict.tags.assign} onClick={onAssignTags} />}
          {sheet.sheetNo && <ShellIconButton name="history" size={15} tip={v.timelineTitle} onClick={onHistory} />}
          {canUpload && <ShellIconButton name="share" size={15} tip={dict.shareSheet.button} onClick={() => setSharing(true)} />}
          {isOwner && <ShellIconButton name="lock" size={15} tip={locked ? v.unlockLabel : v.lockLabel} onClick={() => setConfirming("lock")} />}
          <ShellIconButton name="trash" size={15} tip={canDelete ? v.deleteLabel : t("pj_del_owner_only")} disabled={!canDelete} onClick={() => setConfirming("delete")} />
        </div>
        {confirming === "lock" && (
          <div className="pj-sheet-card__row" role="alert">
            <span>{locked ? v.unlockConfirm : v.lockConfirm}</span>
            <ShellButton size="sm" variant="primary" onClick={() => void run(() => ctx.onLockSheet(sheet, !locked), v.lockFailed)}>
              {locked ? v.unlockYes : v.lockYes}
            </ShellButton>
            <ShellButton size="sm" variant="ghost" onClick={() => setConfirming(null)}>
              {v.lockNo}
            </ShellButton>
          </div>
        )}
        {confirming === "delete" && (
          <div className="pj-sheet-card__row" role="alert">
            <span>{v.deleteConfirm}</span>
            <ShellButton size="sm" variant="danger" onClick={() => void run(() => ctx.onDeleteSheet(sheet), t("sh_err_delete"))}>
              {v.deleteYes}
            </ShellButton>
            <ShellButton size="sm" variant="ghost" onClick={() => setConfirming(null)}>
              {v.deleteNo}
            </ShellButton>
          </div>
        )}
        {error && <p className="pj-sheet-card__error">{error}</p>}
      </div>
    </article>
  );
}
