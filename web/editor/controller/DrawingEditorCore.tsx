// The editor controller: open files and page, markups and their loading, the tools, the
// saves, calibrations and the status line, composed around the page canvas.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { diagInfo, diagWarn } from "../../core/diag/log";
import { exitLocalMode, isLocalMode } from "../../core/local-mode";
import { platformAdapter } from "../../core/platform/current";
import { Icon } from "../../core/ui/icon";
import { Button } from "../../core/ui/scoped/Button";
import { BrandMark, LoadingView } from "../../core/ui/shell/BrandMark";
import { calibrateManual } from "../../markups/calibration";
import { calibrationFor, withCalibration, withStoredCalibrations, type CalibrationMap } from "../../markups/calibrationStore";
import { sortMarkups, type Markup, type Point } from "../../markups/markup";
import { markupLayerName } from "../../markups/takeoff";
import { createMarkupSerializer, type PDFSerializer } from "../../markups/pdf/serializer";
import type { Dictionary } from "../../text/dictionary";
import { useDictionary, useLang } from "../../text/lang";
import { translatorFor } from "../../text/translator";
import { AiSuggestionOverlay } from "../canvas/AiSuggestionOverlay";
import { DrawingCanvas } from "../canvas/DrawingCanvas";
import type { CanvasCallbacks, ViewportControls } from "../canvas/engine";
import { EditorShell } from "../chrome/EditorShell";
import type { CalloutInputState, TextInputState } from "../commands";
import { editorKeyHandlers } from "../commands/keys";
import { markupMenu, paperMenu } from "../commands/menus";
import { toolbarItemActive, toolbarItems, type ToolbarItem, type ToolbarPanel } from "../commands/toolbar";
import type { DrawingEditorProps, EditorFile } from "../contract";
import { useLayers } from "../layers/useLayers";
import { RegionEngine } from "../region/regionEngine";
import type { EditorDocumentState } from "../store/documentFiles";
import { useAnnotationStore } from "../store/useAnnotationStore";
import { useDocumentFiles } from "../store/useDocumentFiles";
import { useEditorShortcuts } from "../store/useEditorShortcuts";
import { useToolChest } from "../store/useToolChest";
import type { ToolId } from "../tools/types";
import { CALIBRATION_LENGTH, CalibrationPopover } from "./CalibrationPopover";
import styles from "./editor.module.css";
import { EditorHeader } from "./EditorHeader";
import type { AreaUnit } from "../../markups/takeoff/TakeoffTable";
import { saveMarkupsNow } from "./explicitSave";
import { useEditorTools } from "./useEditorTools";
import { allOfFile, mineForSync } from "./markupSets";
import { platformLabel, statusLineParts } from "./statusLine";
import { useDeltaBroadcast, useEditorCollab, useShownMarkups } from "./useEditorCollab";
import { useEditorSaves } from "./useEditorSaves";
import { useMarkupLoading, type LoadableFile } from "./useMarkupLoading";
import { useTabletLayout } from "./useTabletLayout";
import { isToolId } from "../tools/types";
import { EditorFloatingChrome } from "./EditorFloatingChrome";
import { EditorOverlays, type OpenMenu } from "./EditorOverlays";
import { useCountSubjects } from "./useCountSubjects";
import { useEditorCommands } from "./useEditorCommands";
import { LIBRARY_PANELS, LibraryPanels } from "../library/LibraryPanels";
import { PANEL_SLOTS } from "../integrations/panelLayout";
import { SlotPanel } from "../integrations/SlotPanel";
import { PdfSearchPanel } from "../search/PdfSearchPanel";
import { shownToolName } from "../library/chestSearch";
import type { PrefsBinding } from "../../core/prefs/use-prefs";
import { EditorIntegrationPanels, type IntegrationPanel } from "../integrations/EditorIntegrationPanels";
import { IntegrationHeader, PinHintBanner } from "../integrations/IntegrationChrome";
import { useEditorIntegrations } from "../integrations/useEditorIntegrations";
import type { AiTab } from "../../assistant/panels/AiPanel";
import { AiPanelHost } from "../integrations/AiPanelHost";
import { AiBars, AiBarsProbe } from "../integrations/AiBars";
import { useAiBarPlace } from "../integrations/aiBarPlace";
import { useEditorAi } from "../integrations/useEditorAi";
import { MarkupListDock, type MarkupListDockSide } from "../integrations/MarkupListDock";
import { editorRoleFlags } from "../../markups/roleFlags";

export interface DrawingEditorCoreProps extends DrawingEditorProps {
  prefs: PrefsBinding;
}

/** The panels this editor builds; the toolbar leaves the others out. */
const BUILT_PANELS = ["layers", "legend", ...LIBRARY_PANELS, "issues", "rfi", "takeoffDiff", "collab", "compare", "ai", "markups-list", "search"] as const satisfies readonly ToolbarPanel[];
const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));
/**
 * Open and Add only for local files: an editor with a sheet's storage holds that one file, so a
 * second file can neither reload the sheet's markups nor have its save delete the first file's.
 */
export function canOpenFiles(props: DrawingEditorProps): boolean {
  return !props.readOnly && !props.onSaveToSheet && !props.onLoadMarkups && !props.onPersistMarkups;
}

const toOpen = (file: EditorFile) => ({ name: file.name, type: file.type, arrayBuffer: async () => file.bytes.slice().buffer });

function logDocumentState(state: EditorDocumentState, files: number, active: string | null): void {
  if (state.status === "ready") diagInfo("pdf", "PDF 로드 완료(ready)", { files, active });
  else if (state.status === "error") diagWarn("pdf", "PDF 로드 실패(error)", { err: state.message });
  else diagInfo("pdf", "PDF 상태: " + state.status);
}

export function DrawingEditorCore(props: DrawingEditorCoreProps) {
  const d = useDictionary();
  const { lang } = useLang();
  const adapter = platformAdapter();
  const localMode = isLocalMode();
  const readOnly = props.readOnly ?? false;
  const docs = useDocumentFiles();
  const { store, annotations, canUndo, canRedo } = useAnnotationStore();
  const tools = useEditorTools();
  const serializer = useRef<PDFSerializer | null>(null);
  const serializerOnce = useCallback(() => (serializer.current ??= createMarkupSerializer()), []);
  const tablet = useTabletLayout();
  const aiBarPlace = useAiBarPlace(tablet);

  const [toolId, setToolId] = useState<ToolId>("select");
  const [pageIndex, setPageIndex] = useState(0);
  const pendingPage = useRef<number | null>(null);
  const [openPanels, setOpenPanels] = useState<ReadonlySet<ToolbarPanel>>(new Set());
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [helpOpen, setHelpOpen] = useState(false);
  const [fillThreshold, setFillThreshold] = useState(() => tools["dynamic-fill"].getThreshold());
  const [areaUnit, setAreaUnit] = useState<AreaUnit>("sqm");
  const [markupListDock, setMarkupListDock] = useState<MarkupListDockSide>("bottom");
  const count = useCountSubjects(tools["measure-count"]);
  const [calibrations, setCalibrations] = useState<CalibrationMap>({});
  const [message, setMessage] = useState("");
  const [savingNow, setSavingNow] = useState(false);
  const [textInput, setTextInput] = useState<TextInputState | null>(null);
  const [calloutInput, setCalloutInput] = useState<CalloutInputState | null>(null);
  const [calibrationAsk, setCalibrationAsk] = useState<{ anchor: Point; points: [Point, Point] } | null>(null);
  const [knownLength, setKnownLength] = useState<number>(CALIBRATION_LENGTH.initial);
  const [regionEngine, setRegionEngine] = useState<RegionEngine | null>(null);
  // The document whose first page is on the canvas (or failed to draw): until then the loading view covers it.
  const [drawnDoc, setDrawnDoc] = useState<object | null>(null);
  const controls = useRef<ViewportControls | null>(null);
  const [ownerEdited, setOwnerEdited] = useState<ReadonlySet<string>>(new Set());
  const collab = useEditorCollab(props, d);

  const state = docs.state;
  const activeFileId = docs.activeFileId;
  const active: LoadableFile | undefined = useMemo(
    () =>
      state.status === "ready" && activeFileId
        ? { id: activeFileId, doc: state.doc, fileName: state.fileName, pageCount: state.pageCount, originalBuffer: new Uint8Array(state.originalBuffer) }
        : undefined,
    [state, activeFileId],
  );
  const ready = !!active;

  // One region engine per editor: its memory goes with the editor.
  useEffect(() => {
    let engine: RegionEngine | null = null;
    let gone = false;
    RegionEngine.create().then(
      (created) => {
        if (gone) created.dispose();
        else setRegionEngine((engine = created));
      },
      (error: unknown) => console.warn("region engine unavailable (Dynamic Fill disabled)", error),
    );
    return () => {
      gone = true;
      engine?.dispose();
    };
  }, []);

  // Opening.
  const { loadFile, addFile } = docs;
  useEffect(() => {
    const file = props.initialFile;
    if (!file) return;
    setMessage(d.status.loadingFile(file.name));
    void loadFile(toOpen(file));
  }, [props.initialFile]); // eslint-disable-line react-hooks/exhaustive-deps -- reopen only when the file changes

  useEffect(() => {
    logDocumentState(state, docs.files.length, activeFileId);
    if (state.status === "ready") setMessage(d.status.fileReady(state.fileName, state.pageCount));
    else if (state.status === "error") setMessage(d.status.errorWith(state.message));
  }, [state.status, active]); // eslint-disable-line react-hooks/exhaustive-deps -- per state change

  // A page picked in another file's thumbnails waits for that file to become active.
  useEffect(() => {
    setPageIndex(pendingPage.current ?? 0);
    pendingPage.current = null;
  }, [activeFileId]);
  const changeSheet = (fileId: string, page: number) => {
    if (fileId === activeFileId) setPageIndex(page);
    else {
      pendingPage.current = page;
      docs.setActiveFile(fileId);
    }
  };

  const pick = async (add: boolean) => {
    let picked: Awaited<ReturnType<typeof adapter.openPdf>>;
    try {
      picked = await adapter.openPdf();
    } catch (error) {
      // A chosen file that cannot be read (moved, no permission) is reported, not dropped.
      setMessage(d.status.errorWith(errorText(error)));
      return;
    }
    if (!picked) return;
    const file: EditorFile = { bytes: picked.data, name: picked.name, type: "application/pdf" };
    setMessage(add ? d.status.addingFile(picked.name) : d.status.loadingFile(picked.name));
    if (add) await addFile(toOpen(file));
    else await loadFile(toOpen(file));
  };

  const broadcast = useDeltaBroadcast(store, collab, activeFileId, props.currentUserId);

  // Markups: loaded once per file; own loaded markups count as saved.
  const savesRef = useRef<ReturnType<typeof useEditorSaves> | null>(null);
  const loadComplete = useMarkupLoading({
    store,
    files: docs.files,
    active,
    props,
    serializer: serializerOnce,
    onLoaded: (own) => {
      savesRef.current?.scheduler.extendBaseline(own);
      broadcast.extendBaseline(own);
    },
    onStoreCleared: () => savesRef.current?.scheduler.resetBaseline(),
    onFailed: (error) => setMessage(d.status.markupLoadFailed(errorText(error))),
  });
  const saves = useEditorSaves(store, {
    props,
    activeFileId,
    loadComplete,
    sessionActive: collab.active,
    notifyLocalMarkupsChanged: collab.notifyLocalMarkupsChanged,
  });
  savesRef.current = saves;

  const shown = useShownMarkups(annotations, collab, ownerEdited, props.currentUserId);
  const shownOfFile = useMemo(() => (activeFileId ? allOfFile(shown, activeFileId) : []), [shown, activeFileId]);

  // Calibrations.
  useEffect(() => {
    if (activeFileId && props.initialCalibrations) setCalibrations((map) => withStoredCalibrations(map, activeFileId, props.initialCalibrations));
  }, [props.initialCalibrations, activeFileId]);
  const calibration = activeFileId ? calibrationFor(calibrations, activeFileId, pageIndex) : undefined;

  // Commands.
  const calibrationOf = useCallback((markup: Markup) => calibrationFor(calibrations, markup.fileId ?? "f0", markup.pageIndex), [calibrations]);
  const permission = collab.available ? { canEdit: collab.permission.canEdit, canComment: collab.permission.canComment } : null;
  const layerActions = useRef<{ rename(from: string, to: string): void }>({ rename: () => {} });
  const layers = useLayers(
    shown,
    (from, to) => layerActions.current.rename(from, to),
    (name, base) => layerActions.current.rename(name, base),
  );
  const { commands, selection, preset } = useEditorCommands(store, tools, {
    state: {
      activeFileId,
      pageIndex,
      readOnly,
      readOnlyReason: props.readOnlyReason,
      role: props.myRole,
      currentUserId: props.currentUserId,
      permission,
      activeLayer: layers.activeLayer?.name ?? null,
      lockedLayers: layers.lockedLayerNames,
      shown,
      session: collab.active ? collab : null,
      onOwnerEditMarkup: props.onOwnerEditMarkup,
      onDeleteMarkups: props.onDeleteMarkups,
      onPublishMarkups: props.onPublishMarkups,
      onSetReview: props.onSetReview,
    },
    dictionary: d,
    panels: { activateCountSubject: count.activate, openToolChest: () => setOpenPanels((current) => new Set([...current, "tool-chest"])) },
    calibrationOf,
    setActiveTool: setToolId,
    setStatus: setMessage,
    markOwnerEdited: (ids) => setOwnerEdited((current) => new Set([...current, ...ids])),
  });
  layerActions.current.rename = (from, to) => commands.renameLayer(from, to);
  useEffect(() => store.onChange(() => commands.pruneSelection()), [store, commands]);
  // An owner's change of this user's markups comes in outside the history and counts as saved.
  const { onOwnerDelta } = collab;
  useEffect(
    () =>
      onOwnerDelta((upserts, deletes) =>
        commands.applyOwnerDelta(upserts, deletes, {
          adoptIntoBaselines: (markups, deleted) => {
            savesRef.current?.scheduler.extendBaseline(markups);
            savesRef.current?.scheduler.dropFromBaseline(deleted);
            broadcast.extendBaseline(markups);
            broadcast.dropFromBaseline(deleted);
          },
        }),
      ),
    [onOwnerDelta, commands, broadcast],
  );

  const setPageCalibration = (next: ReturnType<typeof calibrateManual> | null) => {
    if (!activeFileId) return;
    setCalibrations((map) => withCalibration(map, activeFileId, pageIndex, next));
    props.onPersistCalibration?.(pageIndex, next);
  };

  const closeCalibration = () => {
    setCalibrationAsk(null);
    tools.calibrate.reset();
  };

  const confirmCalibration = () => {
    const ask = calibrationAsk;
    closeCalibration();
    if (!ask || !Number.isFinite(knownLength) || knownLength <= 0) return;
    try {
      const next = calibrateManual(ask.points[0], ask.points[1], knownLength);
      setPageCalibration(next);
      setMessage(d.status.calibDone(next.pdfPointsPerMm.toFixed(3)));
    } catch (error) {
      console.warn("Calibration failed:", error);
      setMessage(d.status.calibFailed);
    }
  };

  const saveNow = async () => {
    if (readOnly || !active || savingNow || !activeFileId) return;
    setSavingNow(true);
    setMessage(d.status.saving);
    const all = sortMarkups(allOfFile(store.getAll(), activeFileId));
    const text = await saveMarkupsNow({
      props,
      scheduler: saves.scheduler,
      sessionActive: collab.active,
      all,
      own: mineForSync(all, activeFileId, props.currentUserId),
      loadComplete: loadComplete.has(activeFileId),
      file: { fileName: active.fileName, bytes: active.originalBuffer },
      serialize: (pdf, markups) => serializerOnce().serialize(pdf, markups),
      adapter,
      dictionary: d,
      notifyLocalMarkupsChanged: collab.notifyLocalMarkupsChanged,
    });
    setMessage(text ?? "");
    setSavingNow(false);
  };

  const closeMenu = () => setMenu(null);
  const escape = () =>
    commands.escape(toolId, [
      { open: integrations.placement.chatArmed, close: integrations.placement.cancelChat },
      { open: !!menu, close: closeMenu },
      { open: !!calibrationAsk, close: closeCalibration },
      { open: !!textInput, close: () => setTextInput(null) },
      { open: !!calloutInput, close: () => setCalloutInput(null) },
      { open: ai.editingOutline, close: ai.finishEditing },
      { open: openPanels.has("ai"), close: () => togglePanel("ai") },
    ]);
  // While an AI outline is edited, undo steps back its own gestures first.
  const undo = () => {
    if (!ai.undoOutline()) commands.undo();
  };

  // The recent chest tools answer to the number keys; a markup can be saved as a tool.
  const chest = useToolChest({ onActivate: (tool) => void commands.activateChestTool({ ...tool, name: shownToolName(lang, tool) }) });

  useEditorShortcuts(
    editorKeyHandlers(commands, {
      undo,
      useHotkey: chest.useHotkey,
      save: () => void saveNow(),
      escape,
      zoomIn: () => controls.current?.zoomIn(),
      zoomOut: () => controls.current?.zoomOut(),
      zoomFit: () => controls.current?.zoomReset(),
    }),
    ready,
  );

  const menuHost = {
    commands,
    dictionary: d,
    addMyTool: (markup: Markup) => chest.addMyTool(markup),
    editContent: (markup: Markup, at: Point) => setTextInput(commands.openTextEdit(markup.id, at, markup.style?.fontSize ?? 14)),
  };
  const onViewportControls = useCallback((c: ViewportControls) => (controls.current = c), []);
  const callbacks: CanvasCallbacks = {
    onAnnotationAdd: (markup: Markup) => commands.addAnnotation(markup),
    onAnnotationsMove: (ids, dx, dy) => commands.move(ids, dx, dy),
    onSelect: (ids, additive) => commands.select(ids, additive),
    onCalibrationNeeded: () => {
      if (collab.available && !collab.permission.canEdit) setMessage(d.status.calibrateNeedsEditor);
      else if (commands.switchTool("calibrate")) setMessage(d.status.calibDrawLine);
    },
    onCalibrationInput: (_distance, anchor, points) => {
      setCalibrationAsk({ anchor, points });
      setMessage(d.status.calibEnterLength);
    },
    onTextInput: (anchor, pdfPoint, fontSize) => setTextInput({ anchor, pdfPoint, fontSize }),
    onCalloutInput: (anchor, leaderTip, boxTopLeft, boxBottomRight, fontSize, zoom) =>
      setCalloutInput({ anchor, leaderTip, boxTopLeft, boxBottomRight, fontSize, pdfPerCssPx: zoom > 0 ? 1 / zoom : 1 }),
    onMaterialPinInput: (_client, page) => commands.materialPinInput(page),
    onUpdateCalloutTip: (id, point) => commands.calloutTip(id, point),
    onUpdateCalloutBox: (id, topLeft, bottomRight) => commands.calloutBox(id, topLeft, bottomRight),
    onEditAnnotationText: (id, _label, client, fontSize) => setTextInput(commands.openTextEdit(id, client, fontSize)),
    onContextMenu: (hitId, client) => setMenu({ pos: client, entries: hitId ? markupMenu(menuHost, hitId, client) : paperMenu(menuHost) }),
    onAIMeasureRegion: (corners) => void ai.measureRegion(corners),
    onStatusHint: setMessage,
    onRenderFailed: () => {
      setDrawnDoc(active?.doc ?? null);
      setMessage(d.status.renderFailed);
    },
    onPageDrawn: setDrawnDoc,
    onCursorMove: collab.available ? (point, page) => collab.broadcastCursor(point.x, point.y, page) : undefined,
  };
  const participants = useMemo(
    () =>
      collab.participants.map((p) => ({
        userId: p.userId,
        name: p.name,
        color: p.color,
        online: p.online,
        cursor: p.cursor && p.cursor.pageIndex === pageIndex ? { x: p.cursor.x, y: p.cursor.y } : null,
      })),
    [collab.participants, pageIndex],
  );

  const canOpen = canOpenFiles(props);
  const parts = statusLineParts(
    {
      message,
      selectedCount: selection.size,
      ready,
      calibration,
      shownMarkups: shown.length,
      // Offline there is no live session, whatever the sheet offers.
      collab: collab.available && props.online !== false ? { online: collab.participants.filter((p) => p.online).length, canComment: collab.permission.canComment } : null,
    },
    d,
  );

  const { colorOf } = layers;
  const layerColorOf = useCallback((m: Markup) => colorOf(markupLayerName(m)), [colorOf]);
  const hasIssues = !!props.issuesCtx;
  const hasRfis = !!props.rfiCtx;
  const hasChangeReview = !!props.changeReviewSheetId;
  // A guest reads: no drawing tools, and no AI, which needs an account.
  const guest = props.readOnlyReason === "share";
  const withAi = !localMode && !guest;
  const toolbar = useMemo(
    () =>
      toolbarItems({
        dictionary: d,
        localOnly: localMode,
        viewOnly: guest,
        panels: {
          layers: d.layers.tooltip,
          legend: d.legend.tooltip,
          "tool-chest": d.toolChest.tooltip,
          approval: true,
          "title-block": true,
          takeoffDiff: true,
          collab: true,
          ai: d.aiPanel.title,
          search: d.pdfSearch.tooltip,
          "markups-list": d.markupsList.tooltip,
          annotationsList: d.annotationsList.tooltip,
          ...(hasIssues && { issues: d.issues.tooltip }),
          ...(hasRfis && { rfi: d.rfi.editor.tooltip }),
          ...(hasChangeReview && { compare: d.compare.tooltip }),
        },
      }),
    [d, localMode, guest, hasIssues, hasRfis, hasChangeReview],
  );
  const markupListDockedRight = openPanels.has("markups-list") && markupListDock === "right";
  const toolbarView = { activeTool: toolId, openPanels, markupListDockedRight };
  const togglePanel = (panel: ToolbarPanel) =>
    setOpenPanels((current) => {
      const next = new Set(current);
      if (next.has(panel)) next.delete(panel);
      else next.add(panel);
      return next;
    });
  const onToolbarSelect = (id: string) => {
    const [kind, name] = id.split(":");
    if (kind === "tool" && isToolId(name)) commands.switchTool(name);
    else if (id === "panel:annotationsList") {
      // The annotations list is the markup list docked on the right.
      if (markupListDockedRight) togglePanel("markups-list");
      else {
        setMarkupListDock("right");
        openPanel("markups-list");
      }
    }
    else if (kind === "panel" && (BUILT_PANELS as readonly string[]).includes(name ?? "")) togglePanel(name as ToolbarPanel);
  };
  const openPanel = useCallback((panel: ToolbarPanel) => setOpenPanels((current) => (current.has(panel) ? current : new Set([...current, panel]))), []);
  const compareWith = props.sheetVersionContext?.compareWithSheetId;
  useEffect(() => {
    if (compareWith && active) openPanel("compare");
  }, [compareWith, !!active, openPanel]); // eslint-disable-line react-hooks/exhaustive-deps -- once the drawing is there
  const integrations = useEditorIntegrations({
    props,
    dictionary: d,
    ready,
    pageIndex,
    openPanels,
    openPanel,
    setPageIndex,
    controls: () => controls.current,
    shownOfFile,
    setStatus: setMessage,
  });
  const [shareOpen, setShareOpen] = useState(false);
  const [aiTab, setAiTab] = useState<AiTab>("estimate");
  const authorNames = useMemo(() => Object.fromEntries(collab.participants.map((p) => [p.userId, p.name])), [collab.participants]);
  const imageSheet = !!active && /\.(png|jpe?g|webp|gif|bmp)$/i.test(active.fileName);
  const ai = useEditorAi({
    dictionary: d,
    doc: active?.doc ?? null,
    pageIndex,
    fileId: activeFileId,
    sheetId: props.issuesCtx?.sheetId,
    imageSheet,
    calibration,
    setCalibration: setPageCalibration,
    addMarkup: (markup) => commands.addAnnotation(markup),
    setStatus: setMessage,
    openTab: (tab) => {
      setAiTab(tab);
      openPanel("ai");
    },
    issuesCtx: props.issuesCtx,
    canComment: collab.available ? collab.permission.canComment : editorRoleFlags(props.myRole ?? props.issuesCtx?.role).canComment,
    reloadIssues: integrations.records.reloadIssues,
  });
  const aiBars = (
    <AiBars place={aiBarPlace.place} onCommand={ai.command} editing={ai.editingOutline} onDoneEditing={ai.finishEditing} tablet={tablet} />
  );
  const persistence = !!(props.onPersistMarkups || props.onPersistOfflineMarkups || props.onAutoShareMarkups);
  const { prefs } = props;
  const backButton = props.onBackToProject && (
    <button type="button" className="sh-crumb" onClick={props.onBackToProject}>
      <Icon name="chevLeft" size={16} />
      {props.backToProjectLabel ?? d.shell.projectFallback}
    </button>
  );

  return (
    <EditorShell
      tablet={tablet}
      leadingNav={backButton}
      topActions={
        <EditorHeader
          props={props}
          localMode={localMode}
          readOnly={readOnly}
          ready={ready}
          canOpen={canOpen}
          canUndo={canUndo || ai.editingOutline}
          canRedo={canRedo}
          savingNow={savingNow}
          helpOpen={helpOpen}
          onOpen={() => void pick(false)}
          onAdd={() => void pick(true)}
          onUndo={undo}
          onRedo={() => commands.redo()}
          onSave={() => void saveNow()}
          onToggleHelp={() => setHelpOpen((open) => !open)}
          onExitLocal={exitLocalMode}
        />
      }
      theme={prefs.theme === "dark" ? "dark" : "light"}
      onToggleTheme={prefs.toggleTheme}
      contrast={prefs.contrast === "high" ? "high" : "normal"}
      onToggleContrast={prefs.toggleContrast}
      lang={lang}
      onLangChange={prefs.setLang}
      accountSlot={
        <>
          <IntegrationHeader collab={collab} onShowAll={() => openPanel("collab")} onShare={() => setShareOpen(true)} />
          {props.headerAccessory}
        </>
      }
      labels={{ brand: translatorFor(lang)("brand_name"), dark: d.shell.dark, light: d.shell.light, highContrast: d.shell.highContrast, byline: d.shell.tagline }}
      canvas={
        <CanvasArea
          state={state}
          pendingInitial={!!props.initialFile && state.status === "idle"}
          firstPagePending={!!active && drawnDoc !== active.doc}
          localMode={localMode}
          canOpen={canOpen}
          d={d}
          onOpen={() => void pick(false)}
        >
          {active && (
            <DrawingCanvas
              doc={active.doc}
              pageIndex={pageIndex}
              annotations={shownOfFile}
              participants={participants}
              localUserId={props.currentUserId}
              tool={tools[toolId]}
              calibration={calibration ?? null}
              stylePreset={preset}
              contentSnap={{ enabled: prefs.contentSnap, threshold: fillThreshold }}
              selectedIds={selection}
              hiddenLayers={layers.hiddenLayerNames}
              lockedLayers={layers.lockedLayerNames}
              layerColorOf={layerColorOf}
              callbacks={callbacks}
              regionEngine={regionEngine}
              onViewportControls={onViewportControls}
              {...integrations.canvas}
              ai={withAi ? ai.layer : undefined}
            />
          )}
          {active && withAi && (
            <>
              <AiSuggestionOverlay
                suggestions={ai.openSuggestions}
                processing={ai.client.status === "processing"}
                onAccept={ai.acceptSuggestion}
                onEdit={ai.client.edit}
                onReject={ai.client.reject}
                editingId={ai.editingSuggestionId}
                onEditOutline={ai.toggleSuggestionOutline}
              />
              <AiBarsProbe probe={aiBarPlace.probe} />
              {aiBarPlace.place === "canvas" && aiBars}
            </>
          )}
          {integrations.placement.chatArmed && <PinHintBanner text={d.chat.pinHint} />}
        </CanvasArea>
      }
      floatingChrome={
        active &&
        activeFileId && (
          <EditorFloatingChrome
            areaUnit={areaUnit}
            files={docs.files}
            activeFileId={activeFileId}
            fileName={active.fileName}
            pageIndex={pageIndex}
            pageCount={active.pageCount}
            onPageChange={setPageIndex}
            onSheetChange={changeSheet}
            onAddFile={canOpen ? () => void pick(true) : undefined}
            onRemoveFile={canOpen && docs.files.length > 1 ? docs.removeFile : undefined}
            shown={shown}
            shownOfFile={shownOfFile}
            calibration={calibration}
            calibrationOf={calibrationOf}
            autosave={persistence ? { status: saves.status, retry: () => void saves.scheduler.retry(), device: saves.device } : undefined}
            onSave={readOnly ? undefined : () => void saveNow()}
            snap={{ enabled: prefs.contentSnap, toggle: prefs.toggleContentSnap }}
            onResetView={() => controls.current?.zoomReset()}
            toolbar={toolbar}
            isToolbarItemActive={(item: ToolbarItem) => toolbarItemActive(item, toolbarView)}
            onToolbarSelect={onToolbarSelect}
            tablet={tablet}
            toolId={toolId}
            selection={selection}
            commands={commands}
            layers={layers}
            openPanels={openPanels}
            closePanel={togglePanel}
            count={count}
            sidePanelAi={withAi && aiBarPlace.place === "side" ? aiBars : undefined}
            fill={{
              threshold: fillThreshold,
              set: (value) => {
                tools["dynamic-fill"].setThreshold(value);
                setFillThreshold(tools["dynamic-fill"].getThreshold());
              },
            }}
          />
        )
      }
      statusBar={
        <>
          {active && activeFileId && openPanels.has("markups-list") && (
            <MarkupListDock
              areaUnit={areaUnit}
              onAreaUnitChange={setAreaUnit}
              dictionary={d}
              shown={shown}
              calibrationOf={calibrationOf}
              selection={selection}
              commands={commands}
              onCenter={(point) => controls.current?.centerOn(point)}
              pageIndex={pageIndex}
              fileId={activeFileId}
              authorNames={authorNames}
              currentUserId={props.currentUserId}
              role={props.myRole}
              onPublish={props.onPublishMarkups && ((ids, publish) => void commands.publish(ids, publish))}
              onDelete={props.onDeleteMarkups && ((ids) => void commands.delete(ids))}
              onClose={() => togglePanel("markups-list")}
              dock={markupListDock}
              onDockChange={setMarkupListDock}
            />
          )}
          <footer className={styles.statusLine} role="status">
            {parts.map((part, i) => (
              <span key={i}>{part}</span>
            ))}
            <span className={styles.spacer} />
            <span>{platformLabel(adapter, d)}</span>
          </footer>
          <CalibrationPopover anchor={calibrationAsk?.anchor ?? null} length={knownLength} onLengthChange={setKnownLength} onConfirm={confirmCalibration} onCancel={closeCalibration} />
          <EditorOverlays
            menu={menu}
            onCloseMenu={closeMenu}
            textInput={textInput}
            onTextInput={setTextInput}
            calloutInput={calloutInput}
            onCalloutInput={setCalloutInput}
            commands={commands}
            helpOpen={helpOpen}
            onCloseHelp={() => setHelpOpen(false)}
            canvasBounds={() => controls.current?.bounds()}
          />
          <LibraryPanels openPanels={openPanels} closePanel={togglePanel} chest={chest} commands={commands} selection={selection} />
          <SlotPanel slot={PANEL_SLOTS.search} title={d.pdfSearch.title} open={openPanels.has("search")} onClose={() => togglePanel("search")}>
            <PdfSearchPanel document={active?.doc ?? null} pageIndex={pageIndex} onJump={setPageIndex} text={d.pdfSearch} />
          </SlotPanel>
          {active && withAi && (
            <AiPanelHost
              ai={ai}
              title={d.aiPanel.title}
              open={openPanels.has("ai")}
              onClose={() => togglePanel("ai")}
              tab={aiTab}
              onTabChange={setAiTab}
              imageSheet={imageSheet}
              tablet={tablet}
            />
          )}
          {active && activeFileId && (
            <EditorIntegrationPanels
              props={props}
              dictionary={d}
              open={openPanels}
              close={(panel: IntegrationPanel) => togglePanel(panel)}
              records={integrations.records}
              placement={integrations.placement}
              focusIssueId={integrations.panelFocusIssueId}
              onFocusIssueConsumed={integrations.consumePanelFocus}
              onCenter={(point) => controls.current?.centerOn(point)}
              onFocusRfi={integrations.focusRfi}
              onRfiCreated={integrations.rfiCreated}
              collab={collab}
              shareOpen={shareOpen}
              onCloseShare={() => setShareOpen(false)}
              commands={commands}
              selection={selection}
              shownOfFile={shownOfFile}
              calibrationOf={calibrationOf}
              activeFileId={activeFileId}
              fileName={active.fileName}
              files={docs.files}
              pageIndex={pageIndex}
            />
          )}
        </>
      }
    />
  );
}

interface CanvasAreaProps {
  state: EditorDocumentState;
  pendingInitial: boolean;
  /** The document is open but its first page is not drawn yet. */
  firstPagePending: boolean;
  localMode: boolean;
  canOpen: boolean;
  d: Dictionary;
  onOpen(): void;
  children: ReactNode;
}

function CanvasArea({ state, pendingInitial, firstPagePending, localMode, canOpen, d, onOpen, children }: CanvasAreaProps) {
  if (state.status === "ready")
    return (
      <>
        {children}
        {firstPagePending && (
          <div className={styles.firstPage}>
            <LoadingView />
          </div>
        )}
      </>
    );
  if (state.status === "loading" || pendingInitial) return <LoadingView />;
  if (state.status === "error") {
    return (
      <div className={styles.center} role="alert">
        <h2 className={styles.centerTitle}>{d.shell.errorLabel}</h2>
        <p className={styles.centerBody}>{state.message}</p>
      </div>
    );
  }
  return (
    <div className={styles.center}>
      <BrandMark size={64} />
      <h2 className={styles.centerTitle}>{localMode ? d.localMode.emptyTitle : d.shell.emptyTitle}</h2>
      <p className={styles.centerBody}>{localMode ? d.localMode.emptyBody : d.shell.emptySub}</p>
      {canOpen && (
        <Button leftIcon="folder" onClick={onOpen}>
          {localMode ? d.localMode.open : d.file.open}
        </Button>
      )}
    </div>
  );
}
