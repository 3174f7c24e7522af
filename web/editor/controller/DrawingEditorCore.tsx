// The editor controller: open files and page, markups and their loading, the tools, the
// saves, calibrations and the status line, composed around the page canvas.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { diagInfo, diagWarn } from "../../core/diag/log";
import { exitLocalMode, isLocalMode } from "../../core/local-mode";
import { platformAdapter } from "../../core/platform/current";
import { Button } from "../../core/ui/scoped/Button";
import { BrandMark, LoadingView } from "../../core/ui/shell/BrandMark";
import { calibrateManual } from "../../markups/calibration";
import { calibrationFor, withCalibration, withStoredCalibrations, type CalibrationMap } from "../../markups/calibrationStore";
import { sortMarkups, type Markup, type Point } from "../../markups/markup";
import { createMarkupSerializer, type PDFSerializer } from "../../markups/pdf/serializer";
import type { Dictionary } from "../../text/dictionary";
import { useDictionary, useLang } from "../../text/lang";
import { translatorFor } from "../../text/translator";
import { DrawingCanvas } from "../canvas/DrawingCanvas";
import type { CanvasCallbacks, ViewportControls } from "../canvas/engine";
import type { CommandContext, ArmedPreset } from "../commands/context";
import { redo, undo } from "../commands/history";
import { addAnnotation, deleteMarkups, moveMarkups, pruneSelection, selectAllOnPage, selectMarkups } from "../commands/markups";
import { switchTool } from "../commands/tools";
import type { DrawingEditorProps, EditorFile } from "../contract";
import { RegionEngine } from "../region/regionEngine";
import type { EditorDocumentState } from "../store/documentFiles";
import { useAnnotationStore } from "../store/useAnnotationStore";
import { useDocumentFiles } from "../store/useDocumentFiles";
import { useEditorShortcuts } from "../store/useEditorShortcuts";
import { createEditorTools } from "../tools/registry";
import type { ToolId } from "../tools/types";
import { CALIBRATION_LENGTH, CalibrationPopover } from "./CalibrationPopover";
import styles from "./editor.module.css";
import { EditorHeader } from "./EditorHeader";
import { saveMarkupsNow } from "./explicitSave";
import { allOfFile, mineForSync } from "./markupSets";
import { platformLabel, statusLineParts } from "./statusLine";
import { useDeltaBroadcast, useEditorCollab, useShownMarkups } from "./useEditorCollab";
import { useEditorSaves } from "./useEditorSaves";
import { useMarkupLoading, type LoadableFile } from "./useMarkupLoading";
import { useTabletLayout } from "./useTabletLayout";

export interface DrawingEditorCoreProps extends DrawingEditorProps {
  contentSnap: boolean;
}

const NO_LAYERS: ReadonlySet<string> = new Set();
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
  const tools = useMemo(() => createEditorTools(translatorFor(lang)), []); // eslint-disable-line react-hooks/exhaustive-deps -- one set per editor
  const serializer = useRef<PDFSerializer | null>(null);
  const serializerOnce = useCallback(() => (serializer.current ??= createMarkupSerializer()), []);
  const tablet = useTabletLayout();

  const [toolId, setToolId] = useState<ToolId>("select");
  const [selection, setSelection] = useState<ReadonlySet<string>>(new Set());
  const [pageIndex, setPageIndex] = useState(0);
  const [calibrations, setCalibrations] = useState<CalibrationMap>({});
  const [message, setMessage] = useState("");
  const [preset, setPreset] = useState<ArmedPreset | null>(null);
  const [savingNow, setSavingNow] = useState(false);
  const [calibrationAsk, setCalibrationAsk] = useState<{ anchor: Point; points: [Point, Point] } | null>(null);
  const [knownLength, setKnownLength] = useState<number>(CALIBRATION_LENGTH.initial);
  const [regionEngine, setRegionEngine] = useState<RegionEngine | null>(null);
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

  useEffect(() => setPageIndex(0), [activeFileId]);

  const pick = async (add: boolean) => {
    const picked = await adapter.openPdf();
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
  const permission = collab.available ? { canEdit: collab.permission.canEdit, canComment: collab.permission.canComment } : null;
  const latest = useRef({ activeFileId, pageIndex, selection, preset, readOnly, props, d, permission });
  latest.current = { activeFileId, pageIndex, selection, preset, readOnly, props, d, permission };
  const commands: CommandContext = useMemo(
    () => ({
      store,
      tools,
      state: () => {
        const l = latest.current;
        return {
          activeFileId: l.activeFileId,
          pageIndex: l.pageIndex,
          readOnly: l.readOnly,
          role: l.props.myRole,
          currentUserId: l.props.currentUserId,
          permission: l.permission,
          activeLayer: null,
          lockedLayers: NO_LAYERS,
          preset: l.preset,
          selection: l.selection,
          onOwnerEditMarkup: l.props.onOwnerEditMarkup,
          onDeleteMarkups: l.props.onDeleteMarkups,
        };
      },
      dictionary: () => latest.current.d,
      setSelection: (ids) => {
        latest.current.selection = ids;
        setSelection(ids);
      },
      setActiveTool: setToolId,
      setPreset: (next) => {
        latest.current.preset = next;
        setPreset(next);
      },
      setStatus: setMessage,
      markOwnerEdited: (ids) => setOwnerEdited((current) => new Set([...current, ...ids])),
    }),
    [store, tools],
  );
  useEffect(() => store.onChange(() => pruneSelection(commands)), [store, commands]);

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

  const escape = () => {
    tools[toolId].reset();
    if (calibrationAsk) closeCalibration();
    else setSelection(new Set());
  };

  useEditorShortcuts(
    {
      onTool: (id) => switchTool(commands, id),
      onDelete: () => void deleteMarkups(commands, [...selection]),
      onSelectAll: () => selectAllOnPage(commands),
      onUndo: () => undo(commands),
      onRedo: () => redo(commands),
      onSave: () => void saveNow(),
      onEscape: escape,
      onZoomIn: () => controls.current?.zoomIn(),
      onZoomOut: () => controls.current?.zoomOut(),
      onZoomReset: () => controls.current?.zoomReset(),
    },
    ready,
  );

  const onViewportControls = useCallback((c: ViewportControls) => (controls.current = c), []);
  const callbacks: CanvasCallbacks = {
    onAnnotationAdd: (markup: Markup) => addAnnotation(commands, markup),
    onAnnotationsMove: (ids, dx, dy) => moveMarkups(commands, ids, dx, dy),
    onSelect: (ids, additive) => selectMarkups(commands, ids, additive),
    onCalibrationNeeded: () => {
      if (switchTool(commands, "calibrate")) setMessage(d.status.calibDrawLine);
    },
    onCalibrationInput: (_distance, anchor, points) => {
      setCalibrationAsk({ anchor, points });
      setMessage(d.status.calibEnterLength);
    },
    onTextInput: () => {},
    onCalloutInput: () => {},
    onAIMeasureRegion: () => {},
    onStatusHint: setMessage,
    onRenderFailed: () => setMessage(d.status.renderFailed),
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
      collab: collab.available ? { online: collab.participants.filter((p) => p.online).length, canComment: collab.permission.canComment } : null,
    },
    d,
  );

  return (
    <div className={styles.editor} data-tablet={tablet || undefined}>
      <EditorHeader
        props={props}
        localMode={localMode}
        readOnly={readOnly}
        ready={ready}
        canOpen={canOpen}
        canUndo={canUndo}
        canRedo={canRedo}
        savingNow={savingNow}
        autosave={saves.status}
        onOpen={() => void pick(false)}
        onAdd={() => void pick(true)}
        onUndo={() => undo(commands)}
        onRedo={() => redo(commands)}
        onSave={() => void saveNow()}
        onRetryAutosave={() => void saves.scheduler.retry()}
        onExitLocal={exitLocalMode}
      />
      <div className={styles.body}>
        <CanvasArea
          state={state}
          pendingInitial={!!props.initialFile && state.status === "idle"}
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
              contentSnap={{ enabled: props.contentSnap, threshold: 128 }}
              selectedIds={selection}
              hiddenLayers={NO_LAYERS}
              lockedLayers={NO_LAYERS}
              callbacks={callbacks}
              regionEngine={regionEngine}
              onViewportControls={onViewportControls}
            />
          )}
        </CanvasArea>
      </div>
      <footer className={styles.statusLine} role="status">
        {parts.map((part, i) => (
          <span key={i}>{part}</span>
        ))}
        <span className={styles.spacer} />
        <span>{platformLabel(adapter, d)}</span>
      </footer>
      <CalibrationPopover anchor={calibrationAsk?.anchor ?? null} length={knownLength} onLengthChange={setKnownLength} onConfirm={confirmCalibration} onCancel={closeCalibration} />
    </div>
  );
}

interface CanvasAreaProps {
  state: EditorDocumentState;
  pendingInitial: boolean;
  localMode: boolean;
  canOpen: boolean;
  d: Dictionary;
  onOpen(): void;
  children: ReactNode;
}

function CanvasArea({ state, pendingInitial, localMode, canOpen, d, onOpen, children }: CanvasAreaProps) {
  if (state.status === "ready") return <>{children}</>;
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
