import { useRef, useState } from "react";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { useEscape, useOutsidePointerDown } from "../../core/ui/overlay/dismiss";
import { Icon } from "../../core/ui/icon";
import { AvatarStack } from "../../core/ui/shell/Avatar";
import { RoleBadge } from "../../core/ui/shell/RoleBadge";
import { SheetThumbCard } from "../../core/ui/shell/SheetThumbCard";
import { ShellIconButton } from "../../core/ui/shell/ShellIconButton";
import type { Lang } from "../../text/language";
import type { Translator } from "../../text/translator";
import { getSheetThumbnail, type ProjectView } from "../service";

export interface ProjectCardProps {
  project: ProjectView;
  t: Translator;
  lang: Lang;
  canMoveToFolder: boolean;
  onOpen: () => void;
  onEdit: () => void;
  onMove: () => void;
  onDelete: () => void;
}

export function ProjectCard({ project, t, lang, canMoveToFolder, onOpen, onEdit, onMove, onDelete }: ProjectCardProps) {
  const [menuOpen, setMenuOpen] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);
  useOutsidePointerDown(menuRef, () => setMenuOpen(false), menuOpen);
  useEscape(() => setMenuOpen(false), menuOpen);
  const canEdit = hasProjectPermission(project.myRole, "editSettings");
  const canDelete = hasProjectPermission(project.myRole, "deleteProject");
  const active = project.members.filter((m) => m.status === "active");
  const cover = project.sheets.find((sheet) => sheet.storagePath && sheet.fileType !== "ifc");
  const pick = (action: () => void) => () => {
    setMenuOpen(false);
    action();
  };
  return (
    <article className="pj-card" data-project-id={project.id}>
      <button type="button" className="pj-card__open" onClick={onOpen} aria-label={project.name}>
        <div className="pj-card__cover" style={{ background: `color-mix(in oklab, ${project.color} 18%, var(--surface))` }}>
          {project.coverUrl ? (
            <img className="pj-card__cover-img" src={project.coverUrl} alt="" />
          ) : cover ? (
            <SheetThumbCard sheet={cover} accent={project.color} small loadThumbnail={getSheetThumbnail} />
          ) : (
            <Icon name="layers" size={32} style={{ color: project.color }} />
          )}
        </div>
        <div className="pj-card__body">
          <div className="pj-card__meta">
            <RoleBadge role={project.myRole} lang={lang} />
            {project.code && <span>{project.code}</span>}
            {project.favorite && <Icon name="pin" size={13} aria-label={t("d_fav")} />}
          </div>
          <h3 className="pj-card__name">{project.name}</h3>
          {project.site && <div className="pj-card__meta">{project.site}</div>}
          <div className="pj-card__meta">
            <span>
              {project.sheets.length} {t("d_sheets")}
            </span>
            <span>·</span>
            <span>{lang === "en" ? project.updatedEn : project.updated}</span>
            <span className="dv-grow" />
            <AvatarStack users={active} size={26} />
          </div>
        </div>
      </button>
      {(canEdit || canDelete) && (
        <div className="pj-card__menu" ref={menuRef}>
          <ShellIconButton name="dots" tip={t("pc_more")} aria-expanded={menuOpen} onClick={() => setMenuOpen((o) => !o)} />
          {menuOpen && (
            <div className="pj-menu" role="menu">
              {canEdit && (
                <button type="button" role="menuitem" className="pj-menu__item" onClick={pick(onEdit)}>
                  {t("pc_edit")}
                </button>
              )}
              {canMoveToFolder && !project.orgId && (
                <button type="button" role="menuitem" className="pj-menu__item" onClick={pick(onMove)}>
                  {t("pc_move_folder")}
                </button>
              )}
              {canDelete && (
                <button type="button" role="menuitem" className="pj-menu__item pj-menu__item--danger" onClick={pick(onDelete)}>
                  {t("pc_delete")}
                </button>
              )}
            </div>
          )}
        </div>
      )}
    </article>
  );
}
