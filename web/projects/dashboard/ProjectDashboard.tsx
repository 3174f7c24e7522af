// All projects of the signed-in user: search, chips, sorts, organisation sections, folders.
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { listMyOrgs } from "../../core/identity/orgs";
import { VocFeedbackDialog } from "../../core/help/VocFeedbackDialog";
import { enterLocalMode } from "../../core/local-mode";
import { Icon } from "../../core/ui/icon";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { EmptyState, ShellInput, ShellSelect } from "../../core/ui/shell/ShellForm";
import { ShellIconButton } from "../../core/ui/shell/ShellIconButton";
import type { Lang } from "../../text/language";
import type { Translator } from "../../text/translator";
import type { FolderEntry, ProjectView } from "../service";
import { ConfirmDialog, FolderNameDialog, MoveToFolderDialog, NewProjectDialog, type NewProjectFields } from "./DashboardDialogs";
import { dashboardSections, dashboardSubtitle, filterProjects, sortProjects, type ProjectChip, type ProjectSort, type SectionFolder, type SectionOrg } from "./dashboard-model";
import { ProjectCard } from "./ProjectCard";
import "../projects.css";

export interface ProjectDashboardProps {
  t: Translator;
  lang: Lang;
  projects: readonly ProjectView[];
  folders: readonly FolderEntry[];
  user: { id: string; name: string };
  onOpen: (projectId: string) => void;
  onEdit: (projectId: string) => void;
  onDelete: (projectId: string) => void;
  onCreate: (fields: NewProjectFields) => void;
  onCreateFolder: (name: string) => void;
  onRenameFolder: (id: string, name: string) => void;
  onDeleteFolder: (id: string) => void;
  onMoveToFolder: (projectId: string, folderId: string | null) => void;
  banner?: ReactNode;
  /** The user's open work across the projects, above the toolbar. */
  workPanel?: ReactNode;
}

type Dialog =
  | { kind: "new" }
  | { kind: "feedback" }
  | { kind: "newFolder" }
  | { kind: "rename"; folder: SectionFolder }
  | { kind: "deleteFolder"; folder: SectionFolder }
  | { kind: "move"; project: ProjectView }
  | { kind: "delete"; project: ProjectView };

const CHIPS: readonly [ProjectChip, string][] = [["all", "d_all"], ["owner", "d_owner"], ["member", "d_member"], ["fav", "d_fav"]];

function useMyOrgs(): SectionOrg[] {
  const [orgs, setOrgs] = useState<SectionOrg[]>([]);
  useEffect(() => {
    let live = true;
    listMyOrgs().then(
      (rows) => live && setOrgs(rows.map((r) => ({ id: r.org_id, name: r.name }))),
      () => live && setOrgs([]),
    );
    return () => {
      live = false;
    };
  }, []);
  return orgs;
}

export function ProjectDashboard(props: ProjectDashboardProps) {
  const { t, lang, projects, folders, user, banner } = props;
  const orgs = useMyOrgs();
  const [search, setSearch] = useState("");
  const [chip, setChip] = useState<ProjectChip>("all");
  const [sort, setSort] = useState<ProjectSort>("recent");
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const close = () => setDialog(null);

  const shown = useMemo(() => sortProjects(filterProjects(projects, search, chip), sort), [projects, search, chip, sort]);
  const sections = useMemo(() => dashboardSections(shown, orgs, folders, chip), [shown, orgs, folders, chip]);

  const grid = (list: readonly ProjectView[]) => (
    <div className="pj-grid">
      {list.map((p) => (
        <ProjectCard
          key={p.id}
          project={p}
          t={t}
          lang={lang}
          canMoveToFolder={folders.length > 0}
          onOpen={() => props.onOpen(p.id)}
          onEdit={() => props.onEdit(p.id)}
          onMove={() => setDialog({ kind: "move", project: p })}
          onDelete={() => setDialog({ kind: "delete", project: p })}
        />
      ))}
    </div>
  );

  return (
    <div className="pj-page">
      <div className="pj-head">
        <div>
          <h1 className="pj-head__title">{t("d_projects")}</h1>
          <p className="pj-head__sub">{dashboardSubtitle(lang, user.name, projects.length)}</p>
        </div>
        <div className="pj-head__actions">
          <ShellButton variant="ghost" icon="monitor" title={t("lm_open_sub")} onClick={enterLocalMode}>
            {t("lm_open")}
          </ShellButton>
          <ShellButton variant="ghost" icon="comment" onClick={() => setDialog({ kind: "feedback" })}>
            {t("voc_send")}
          </ShellButton>
          <ShellButton icon="folder" onClick={() => setDialog({ kind: "newFolder" })}>
            {t("d_new_folder")}
          </ShellButton>
          <ShellButton variant="primary" icon="plus" onClick={() => setDialog({ kind: "new" })}>
            {t("d_new")}
          </ShellButton>
        </div>
      </div>
      {banner}
      {props.workPanel}
      <div className="pj-toolbar">
        <ShellInput icon="search" type="search" aria-label={t("d_search")} placeholder={t("d_search")} value={search} onChange={(e) => setSearch(e.target.value)} />
        <div className="pj-chips" role="group">
          {CHIPS.map(([value, key]) => (
            <button key={value} type="button" className="pj-chip" aria-pressed={chip === value} onClick={() => setChip(value)}>
              {t(key)}
            </button>
          ))}
        </div>
        <span className="dv-grow" />
        <ShellSelect<ProjectSort>
          label={t("d_sort_recent")}
          value={sort}
          onChange={setSort}
          options={[
            { value: "recent", label: t("d_sort_recent") },
            { value: "name", label: t("d_sort_name") },
            { value: "role", label: t("d_sort_role") },
          ]}
        />
      </div>

      {shown.length === 0 ? (
        <EmptyState
          icon="folder"
          title={t("d_empty_t")}
          body={t("d_empty_s")}
          action={
            <ShellButton variant="primary" icon="plus" onClick={() => setDialog({ kind: "new" })}>
              {t("d_new")}
            </ShellButton>
          }
        />
      ) : (
        <>
          {sections.orgs.map(({ org, projects: list }) => (
            <section key={org.id} className="pj-section">
              <h2 className="pj-section__head">
                {org.name} <span className="pj-section__count">{list.length}</span>
              </h2>
              {grid(list)}
            </section>
          ))}
          {sections.folders?.map(({ folder, projects: list, heldElsewhere }) => {
            const open = !collapsed.has(folder.id);
            return (
              <section key={folder.id} className="pj-section">
                <h2 className="pj-section__head">
                  <ShellIconButton
                    name={open ? "chevDown" : "chevRight"}
                    size={16}
                    tip={folder.name}
                    aria-expanded={open}
                    onClick={() => setCollapsed((c) => {
                      const next = new Set(c);
                      if (open) next.add(folder.id);
                      else next.delete(folder.id);
                      return next;
                    })}
                  />
                  <Icon name="folder" size={16} />
                  {folder.name} <span className="pj-section__count">{list.length}</span>
                  <ShellIconButton name="edit" size={15} tip={t("d_folder_rename")} onClick={() => setDialog({ kind: "rename", folder })} />
                  <ShellIconButton name="trash" size={15} tip={t("d_folder_delete")} onClick={() => setDialog({ kind: "deleteFolder", folder })} />
                </h2>
                {open && (list.length > 0 ? grid(list) : !heldElsewhere && <p className="pj-section__empty">{t("d_folder_empty")}</p>)}
              </section>
            );
          })}
          {sections.personal.length > 0 &&
            (sections.folders ? (
              <section className="pj-section">
                <h2 className="pj-section__head">
                  {t("d_uncategorized")} <span className="pj-section__count">{sections.personal.length}</span>
                </h2>
                {grid(sections.personal)}
              </section>
            ) : (
              grid(sections.personal)
            ))}
        </>
      )}

      <VocFeedbackDialog open={dialog?.kind === "feedback"} onClose={close} t={t} />
      {dialog?.kind === "new" && <NewProjectDialog t={t} onClose={close} onCreate={(f) => (close(), props.onCreate(f))} />}
      {dialog?.kind === "newFolder" && (
        <FolderNameDialog t={t} title={t("d_new_folder")} submitLabel={t("d_folder_create")} onClose={close} onSubmit={(name) => (close(), props.onCreateFolder(name))} />
      )}
      {dialog?.kind === "rename" && (
        <FolderNameDialog
          t={t}
          title={t("d_folder_rename")}
          submitLabel={t("d_folder_rename")}
          initial={dialog.folder.name}
          onClose={close}
          onSubmit={(name) => (close(), props.onRenameFolder(dialog.folder.id, name))}
        />
      )}
      {dialog?.kind === "deleteFolder" && (
        <ConfirmDialog t={t} title={t("d_folder_delete")} body={t("d_folder_delete_s")} confirmLabel={t("d_folder_delete")} onClose={close} onConfirm={() => (close(), props.onDeleteFolder(dialog.folder.id))} />
      )}
      {dialog?.kind === "move" && (
        <MoveToFolderDialog t={t} folders={folders} current={dialog.project.folderId} onClose={close} onMove={(id) => (close(), props.onMoveToFolder(dialog.project.id, id))} />
      )}
      {dialog?.kind === "delete" && (
        <ConfirmDialog t={t} title={t("st_delete_t")} body={t("st_delete_s")} confirmLabel={t("st_delete_btn")} onClose={close} onConfirm={() => (close(), props.onDelete(dialog.project.id))} />
      )}
    </div>
  );
}
