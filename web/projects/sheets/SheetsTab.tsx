// The drawing-sets tab: filters, selection with bulk actions, cards and the upload.
import { useEffect, useMemo, useRef, useState } from "react";
import { useConfirm } from "../../core/feedback/confirm";
import { useToast } from "../../core/feedback/toast";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { EmptyState, ShellInput } from "../../core/ui/shell/ShellForm";
import { useDictionary } from "../../text/lang";
import { isCadFileType, type SheetView, type VersionSetRow } from "../service";
import type { ProjectTabContext } from "../page/tab-context";
import { readFavorites, toggleFavorite } from "./favorites";
import { MergeDialog, MetadataDialog, VersionHistoryDialog } from "./SheetDialogs";
import { SheetCard } from "./SheetCard";
import { favoriteKey, filterSheets, NO_SHEET_FILTER, sheetChipValues, type SheetFilter } from "./sheet-filters";
import { setLabel, sheetTexts } from "./sheet-texts";
import { UploadDialog } from "./UploadDialog";
import { FloorSplitDialog } from "../floor-split/FloorSplitDialog";
import { AccessNotice } from "../../core/ui/shell/AccessNotice";
import { TagAssignDialog } from "../tags/TagAssignDialog";
import { TagManagerDialog } from "../tags/TagManagerDialog";
import { OfflinePinsDialog } from "../offline/OfflinePinsDialog";
import { useOfflinePins } from "../../markups/offline/OfflinePinsProvider";
import { useProjectTags } from "../tags/use-project-tags";

type Dialog = { kind: "upload" } | { kind: "floorSplit" } | { kind: "tags" } | { kind: "offline" } | { kind: "assign"; sheet: SheetView } | { kind: "history"; sheet: SheetView } | { kind: "meta"; sheets: SheetView[] } | { kind: "merge" };

function Chips<V extends string>(props: { label: string; all: string; values: readonly V[]; labelOf?: (v: V) => string; value: V | null; onChange: (v: V | null) => void }) {
  const { label, all, values, labelOf = (v) => v, value, onChange } = props;
  if (values.length === 0) return null;
  return (
    <div className="pj-chips" role="group" aria-label={label}>
      <button type="button" className="pj-chip" aria-pressed={value === null} onClick={() => onChange(null)}>
        {all}
      </button>
      {values.map((v) => (
        <button key={v} type="button" className="pj-chip" aria-pressed={value === v} onClick={() => onChange(v)}>
          {labelOf(v)}
        </button>
      ))}
    </div>
  );
}

export function SheetsTab(ctx: ProjectTabContext) {
  const { t, lang, project, meId } = ctx;
  const text = sheetTexts(lang);
  const dict = useDictionary();
  const confirm = useConfirm();
  const toast = useToast();
  const [filter, setFilter] = useState<SheetFilter>(NO_SHEET_FILTER);
  const [favorites, setFavorites] = useState(() => readFavorites(meId, project.id));
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const [versionSets, setVersionSets] = useState<VersionSetRow[]>([]);
  const projectTags = useProjectTags(project.id);
  const pins = useOfflinePins();
  const listSets = useRef(ctx.onListVersionSets);
  listSets.current = ctx.onListVersionSets;

  useEffect(() => setFavorites(readFavorites(meId, project.id)), [meId, project.id]);
  useEffect(() => {
    let live = true;
    listSets.current().then(
      (rows) => live && setVersionSets(rows),
      () => live && setVersionSets([]),
    );
    return () => {
      live = false;
    };
  }, [project.id]);

  const canUpload = hasProjectPermission(project.myRole, "uploadSheets");
  const canDelete = project.myRole === "owner" || project.myRole === "editor";
  const shown = useMemo(() => filterSheets(project.sheets, filter, { favorites, tagsOf: projectTags.tagsOf }), [project.sheets, filter, favorites, projectTags.tagsOf]);
  const chips = useMemo(() => sheetChipValues(project.sheets), [project.sheets]);
  const picked = shown.filter((s) => selected.has(s.id));
  const patch = (p: Partial<SheetFilter>) => setFilter((f) => ({ ...f, ...p }));

  const deleteSelected = async () => {
    const ok = await confirm({ title: dict.version.deleteLabel, message: text.deleteAsk(picked.length), danger: true, confirmLabel: dict.version.deleteYes, cancelLabel: dict.version.deleteNo });
    if (!ok) return;
    const outcome = await ctx.onDeleteSheets(picked);
    if (outcome.locked > 0) toast.error(text.lockedCount(outcome.locked));
    if (outcome.blocked > 0) toast.error(text.blockedCount(outcome.blocked));
    setSelected(new Set());
  };

  const selectAll = useRef<HTMLInputElement>(null);
  const allPicked = shown.length > 0 && picked.length === shown.length;
  useEffect(() => {
    if (selectAll.current) selectAll.current.indeterminate = picked.length > 0 && !allPicked;
  }, [picked.length, allPicked]);

  return (
    <div className="pj-section">
      <div className="pj-toolbar">
        <ShellInput icon="search" type="search" aria-label={dict.tags.searchPlaceholder} placeholder={dict.tags.searchPlaceholder} value={filter.search} onChange={(e) => patch({ search: e.target.value })} />
        <button type="button" className="pj-chip" aria-pressed={filter.favoritesOnly} onClick={() => patch({ favoritesOnly: !filter.favoritesOnly })}>
          {dict.tags.favoriteOnly}
        </button>
        <span className="dv-grow" />
        <ShellButton icon="tag" onClick={() => setDialog({ kind: "tags" })}>
          {dict.tags.manage}
        </ShellButton>
        {pins?.ready && (
          <ShellButton icon="cloud" onClick={() => setDialog({ kind: "offline" })}>
            {t("off_manage")} <span className="pj-count">{pins.pinnedIds.size}</span>
          </ShellButton>
        )}
        {canUpload && ctx.features.field_survey && (
          <ShellButton icon="layers" onClick={() => setDialog({ kind: "floorSplit" })}>
            {t("fs_open")}
          </ShellButton>
        )}
        {canUpload ? (
          <ShellButton variant="primary" icon="plus" onClick={() => setDialog({ kind: "upload" })}>
            {t("pj_upload")}
          </ShellButton>
        ) : (
          <AccessNotice reason={t("pj_no_edit")} remedy={dict.access.askOwner} />
        )}
      </div>
      <Chips label={t("pj_upload_set")} all={t("pj_all_sets")} values={project.sets} labelOf={(set) => setLabel(set, t)} value={filter.set} onChange={(set) => patch({ set })} />
      <Chips
        label={dict.version.vsFilter}
        all={dict.tags.sheetMeta.filterAll}
        values={versionSets.map((s) => s.id)}
        labelOf={(id) => {
          const s = versionSets.find((x) => x.id === id)!;
          return s.issue_date ? `${s.name} · ${s.issue_date}` : s.name;
        }}
        value={filter.versionSetId}
        onChange={(versionSetId) => patch({ versionSetId })}
      />
      <Chips
        label={dict.tags.filterTag}
        all={dict.tags.allTags}
        values={projectTags.tags.map((tag) => tag.id)}
        labelOf={(id) => projectTags.tags.find((tag) => tag.id === id)?.name ?? ""}
        value={filter.tagId}
        onChange={(tagId) => patch({ tagId })}
      />
      <Chips label={dict.tags.sheetMeta.discipline} all={dict.tags.sheetMeta.filterAll} values={chips.disciplines} value={filter.discipline} onChange={(discipline) => patch({ discipline })} />
      <Chips label={dict.tags.sheetMeta.floor} all={dict.tags.sheetMeta.filterAll} values={chips.floors} value={filter.floor} onChange={(floor) => patch({ floor })} />
      <Chips label={dict.tags.sheetMeta.zone} all={dict.tags.sheetMeta.filterAll} values={chips.zones} value={filter.zone} onChange={(zone) => patch({ zone })} />

      {project.sheets.length === 0 ? (
        <EmptyState icon="layers" title={text.empty} body={canUpload ? text.emptyFormats : text.emptyReadOnly} />
      ) : shown.length === 0 ? (
        <EmptyState icon="search" title={dict.tags.noMatch} />
      ) : (
        <>
          <div className="pj-toolbar">
            <label className="pj-toolbar">
              <input ref={selectAll} type="checkbox" checked={allPicked} onChange={(e) => setSelected(new Set(e.target.checked ? shown.map((s) => s.id) : []))} />
              {text.selectAll}
            </label>
            {picked.length > 0 && (
              <>
                <span className="pj-aside">{text.selected(picked.length)}</span>
                <ShellButton size="sm" variant="danger" disabled={!canDelete} title={canDelete ? undefined : t("pj_del_owner_only")} onClick={() => void deleteSelected()}>
                  {text.deleteSelected}
                </ShellButton>
                {canUpload && picked.length >= 2 && !picked.some((s) => isCadFileType(s.fileType)) && (
                  <ShellButton size="sm" onClick={() => setDialog({ kind: "merge" })}>
                    {t("pj_merge")}
                  </ShellButton>
                )}
                {canUpload && (
                  <ShellButton size="sm" onClick={() => setDialog({ kind: "meta", sheets: picked })}>
                    {dict.tags.sheetMeta.bulkClassify}
                  </ShellButton>
                )}
                <ShellButton size="sm" variant="ghost" onClick={() => setSelected(new Set())}>
                  {text.clear}
                </ShellButton>
              </>
            )}
          </div>
          <div className="pj-grid">
            {shown.map((sheet) => (
              <SheetCard
                key={sheet.id}
                ctx={ctx}
                sheet={sheet}
                selected={selected.has(sheet.id)}
                favorite={favorites.has(favoriteKey(sheet))}
                tags={projectTags.tags.filter((tag) => projectTags.tagsOf(sheet.id).includes(tag.id))}
                onAssignTags={() => setDialog({ kind: "assign", sheet })}
                onSelect={(on) =>
                  setSelected((s) => {
                    const next = new Set(s);
                    if (on) next.add(sheet.id);
                    else next.delete(sheet.id);
                    return next;
                  })
                }
                onFavorite={() => setFavorites(toggleFavorite(meId, project.id, favoriteKey(sheet)))}
                onHistory={() => setDialog({ kind: "history", sheet })}
                onEditMeta={() => setDialog({ kind: "meta", sheets: [sheet] })}
              />
            ))}
          </div>
        </>
      )}

      {dialog?.kind === "upload" && (
        <UploadDialog ctx={ctx} project={project} versionSets={versionSets} onVersionSetCreated={(row) => setVersionSets((rows) => [row, ...rows])} onClose={() => setDialog(null)} />
      )}
      {dialog?.kind === "floorSplit" && (
        <FloorSplitDialog
          open
          projectId={project.id}
          onClose={() => setDialog(null)}
          onSubmit={({ files, floorByIndex, setName }) => {
            setDialog(null);
            void ctx.onUpload(project.id, files, setName, { matchExisting: false, carryForward: false, floorByIndex });
          }}
        />
      )}
      {dialog?.kind === "tags" && (
        <TagManagerDialog projectId={project.id} tags={projectTags.tags} canManage={canUpload} onChanged={projectTags.reload} loadError={projectTags.loadError} onClose={() => setDialog(null)} />
      )}
      {dialog?.kind === "offline" && <OfflinePinsDialog t={t} lang={lang} onClose={() => setDialog(null)} />}
      {dialog?.kind === "assign" && (
        <TagAssignDialog
          projectId={project.id}
          sheet={dialog.sheet}
          tags={projectTags.tags}
          attached={projectTags.tagsOf(dialog.sheet.id)}
          canAssign={canUpload}
          onChanged={projectTags.reload}
          loadError={projectTags.loadError}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog?.kind === "history" && <VersionHistoryDialog ctx={ctx} sheet={dialog.sheet} versionSets={versionSets} onClose={() => setDialog(null)} />}
      {dialog?.kind === "meta" && <MetadataDialog ctx={ctx} sheets={dialog.sheets} onClose={() => setDialog(null)} />}
      {dialog?.kind === "merge" && <MergeDialog ctx={ctx} sheetIds={picked.map((s) => s.id)} onClose={() => (setDialog(null), setSelected(new Set()))} />}
    </div>
  );
}
