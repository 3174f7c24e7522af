// The drawings tab: the project cards, then the selected project's sheet cards with their
// offline pins. A card that cannot open is dimmed and says why when tapped.
import { useToast } from "../../core/feedback/toast";
import { Icon } from "../../core/ui/icon";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellIconButton } from "../../core/ui/shell/ShellIconButton";
import { Spinner } from "../../core/ui/shell/Spinner";
import { useOfflinePins } from "../../markups/offline/OfflinePinsProvider";
import type { ProjectView, SheetView } from "../../projects/service";
import { useDictionary, useLang } from "../../text/lang";
import { sheetOpenBlock, sheetPinnable } from "./mobile-rules";

interface ProjectListProps {
  projects: ProjectView[] | null;
  error: string | null;
  onReload: () => void;
  onSelect: (project: ProjectView) => void;
}

export function MobileProjectList({ projects, error, onReload, onSelect }: ProjectListProps) {
  const d = useDictionary();
  const { lang } = useLang();
  const t = d.mobile.projects;
  if (projects === null)
    return (
      <div className="mb-center mb-muted" role={error ? "alert" : "status"}>
        {!error && <Spinner size={22} />}
        <span>{error ?? t.loading}</span>
      </div>
    );
  return (
    <section className="mb-list">
      <header className="mb-list__head">
        <h2>{t.title}</h2>
        <ShellIconButton name="reset" size={18} tip={d.mobile.common.refresh} onClick={onReload} />
      </header>
      {error && (
        <p className="mb-error" role="alert">
          {error}
        </p>
      )}
      {projects.length === 0 ? (
        <div className="mb-empty">
          <strong>{t.empty}</strong>
          <span>{t.emptyHint}</span>
        </div>
      ) : (
        projects.map((project) => (
          <button key={project.id} type="button" className="mb-card mb-project" onClick={() => onSelect(project)}>
            {project.coverUrl ? (
              <img className="mb-project__cover" src={project.coverUrl} alt="" />
            ) : (
              <span className="mb-project__cover mb-project__cover--empty">
                <Icon name="folder" size={22} />
              </span>
            )}
            <span className="mb-project__body">
              <strong>{project.name}</strong>
              <span className="mb-muted">{project.site || project.client}</span>
              <span className="mb-chips">
                <span className="dv-badge dv-badge--neutral">{t.sheetCount(project.sheets.length)}</span>
                <span className="mb-muted">{lang === "en" ? project.updatedEn : project.updated}</span>
              </span>
            </span>
          </button>
        ))
      )}
    </section>
  );
}

function sheetLine(sheet: SheetView): string {
  const parts = [sheet.set, sheet.scale].filter((part) => part).join(" · ");
  return sheet.revision ? `${parts} · Rev.${sheet.revision}` : parts;
}

interface SheetListProps {
  project: ProjectView;
  online: boolean;
  onOpen: (sheet: SheetView) => void;
  /** Given while the project has the field survey switched on. */
  onSurvey?: (sheet: SheetView) => void;
}

export function MobileSheetList({ project, online, onOpen, onSurvey }: SheetListProps) {
  const d = useDictionary();
  const toast = useToast();
  const pins = useOfflinePins();
  const t = d.mobile;
  return (
    <section className="mb-list">
      <header className="mb-list__head">
        <h2>{t.sheets.count(project.sheets.length)}</h2>
      </header>
      {project.sheets.length === 0 && <div className="mb-empty">{t.sheets.empty}</div>}
      {project.sheets.map((sheet) => {
        const pinned = pins?.pinnedIds.has(sheet.id) ?? false;
        const block = sheetOpenBlock(sheet, online, pinned);
        const busy = (pins?.busy.has(sheet.id) ?? false) || pins?.pinStatus.get(sheet.id) === "pending";
        const tap = () => {
          if (!block) onOpen(sheet);
          else toast.info(block === "notSaved" ? t.offline.notSaved : t.sheets[block]);
        };
        const togglePin = () => {
          if (!pins || busy) return;
          if (!online && !pinned) toast.info(t.offline.onlineOnly);
          else void pins.togglePin(sheet, project);
        };
        return (
          <div key={sheet.id} className="mb-sheet-item">
            <div className={block ? "mb-card mb-sheet mb-sheet--blocked" : "mb-card mb-sheet"} data-sheet-id={sheet.id}>
              <button type="button" className="mb-sheet__open" onClick={tap}>
                <strong>
                  {sheet.code} {sheet.name}
                </strong>
                <span className="mb-muted">{sheetLine(sheet)}</span>
                <span className="mb-chips">
                  {sheet.markups > 0 && <span className="dv-badge dv-badge--neutral">{t.sheets.markups(sheet.markups)}</span>}
                  {pinned && <span className="dv-badge dv-badge--accent">{t.offline.pinned}</span>}
                </span>
              </button>
              {pins?.ready && sheetPinnable(sheet) && (
                <button
                  type="button"
                  className="mb-sheet__pin"
                  aria-pressed={pinned}
                  aria-busy={busy || undefined}
                  aria-label={pinned ? t.offline.unpin : t.offline.pin}
                  title={pinned ? t.offline.unpin : t.offline.pin}
                  onClick={togglePin}
                >
                  {busy ? <Spinner size={16} /> : <Icon name={pinned ? "check" : "save"} size={18} />}
                </button>
              )}
            </div>
            {onSurvey && (
              <ShellButton variant="primary" block onClick={() => onSurvey(sheet)}>
                {t.survey.start}
              </ShellButton>
            )}
          </div>
        );
      })}
    </section>
  );
}
