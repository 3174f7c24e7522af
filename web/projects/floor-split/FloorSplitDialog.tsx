// The floor split: one PDF in, one drawing per page out, each page given its floors by hand
// or by the AI proxy before the pages go to the upload.
import { useEffect, useRef, useState, type DragEvent } from "react";
import { sessionTokenSource } from "../../assistant/token";
import { settings } from "../../core/config";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { Field, ShellInput } from "../../core/ui/shell/ShellForm";
import { useLang } from "../../text/lang";
import { countText, fillPlaceholders, translatorFor, type Translator } from "../../text/translator";
import { MAX_ABOVE, MAX_BASEMENT, floorLabelEn, floorLabelKo } from "../floors";
import { ProjectDialog } from "../ProjectDialog";
import { renderPdfThumbnail } from "../service/page-thumbnails";
import { FloorSuggestError, requestFloorSuggestions } from "./floor-suggest";
import { splitPdfPages } from "./split-pdf";
import {
  DEFAULT_ABOVE,
  DEFAULT_BASEMENTS,
  acceptSuggestion,
  applyAiAnswer,
  canSubmitSplit,
  floorByIndex,
  initialSplitPages,
  isReferencePressed,
  markReference,
  pageBadge,
  pagesLeft,
  splitBaseName,
  splitFileNames,
  stepperFloorCodes,
  toggleFloor,
  type PageBadge,
  type SplitPage,
  type Steppers,
} from "./split-model";

export interface FloorSplitSubmission {
  files: File[];
  floorByIndex: Record<number, string | null>;
  setName: string;
}

export interface FloorSplitDialogProps {
  open: boolean;
  onClose: () => void;
  projectId: string;
  onSubmit: (submission: FloorSplitSubmission) => void;
}

const THUMB_WIDTH = 480;
const AI_WIDTH = 1568;
const BADGE_KEY: Record<PageBadge, string> = { decided: "fs_decided", aiLow: "fs_ai_low", aiSuggested: "fs_ai_suggested", undecided: "fs_undecided" };

interface Loaded {
  baseName: string;
  bytes: Uint8Array[];
}

const isPdf = (file: File) => /\.pdf$/i.test(file.name) || file.type === "application/pdf";
const clamp = (n: number, low: number, high: number) => Math.min(high, Math.max(low, Math.round(Number.isFinite(n) ? n : low)));

function aiFailureText(failure: unknown, t: Translator): string {
  if (!(failure instanceof FloorSuggestError)) return failure instanceof Error ? failure.message : String(failure);
  if (failure.failure.kind === "network") return t("fs_ai_network");
  return failure.failure.error ?? fillPlaceholders(t("fs_ai_failed"), { s: failure.failure.status });
}

export function FloorSplitDialog({ open, onClose, projectId, onSubmit }: FloorSplitDialogProps) {
  const { lang } = useLang();
  const t = translatorFor(lang);
  const floorLabel = lang === "en" ? floorLabelEn : floorLabelKo;
  const picker = useRef<HTMLInputElement>(null);
  const [reading, setReading] = useState<string | null>(null);
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [pages, setPages] = useState<SplitPage[]>([]);
  const [thumbs, setThumbs] = useState<(string | null)[]>([]);
  const [steppers, setSteppers] = useState<Steppers>({ basements: DEFAULT_BASEMENTS, above: DEFAULT_ABOVE });
  const [setName, setSetName] = useState("");
  const [aiBusy, setAiBusy] = useState(false);
  const [error, setError] = useState("");
  const [aiError, setAiError] = useState("");
  const latestPages = useRef(pages);
  latestPages.current = pages;
  /** Each file read gets a number; work of an older read or of a closed dialog is dropped. */
  const run = useRef(0);

  useEffect(() => () => void run.current++, []);

  const pick = async (file: File | undefined) => {
    if (!file) return;
    const mine = ++run.current;
    setError("");
    setAiError("");
    if (!isPdf(file)) {
      setError(t("fs_only_pdf"));
      return;
    }
    setReading(file.name);
    try {
      const bytes = await splitPdfPages(new Uint8Array(await file.arrayBuffer()));
      if (mine !== run.current) return;
      const baseName = splitBaseName(file.name);
      setLoaded({ baseName, bytes });
      setSetName(baseName);
      setPages(initialSplitPages(bytes.length, (n) => fillPlaceholders(t("fs_default_title"), { f: baseName, n })));
      setThumbs([]);
      for (const page of bytes) {
        const thumb = await renderPdfThumbnail(page, THUMB_WIDTH).catch(() => null);
        if (mine !== run.current) return;
        setThumbs((list) => [...list, thumb]);
      }
    } catch (failure) {
      if (mine === run.current) setError(`${t("fs_read_failed")} (${failure instanceof Error ? failure.message : String(failure)})`);
    } finally {
      if (mine === run.current) setReading(null);
    }
  };

  const suggest = async () => {
    if (!loaded) return;
    const mine = run.current;
    setAiBusy(true);
    setAiError("");
    try {
      const images: string[] = [];
      for (const [i, page] of loaded.bytes.entries()) {
        const image = await renderPdfThumbnail(page, AI_WIDTH).catch(() => null);
        if (!image) throw new Error(fillPlaceholders(t("fs_ai_render_failed"), { n: i + 1 }));
        images.push(image);
      }
      const token = (await sessionTokenSource()()) ?? null;
      const answers = await requestFloorSuggestions({ origin: settings.webOrigin, token, projectId, images });
      if (mine !== run.current) return;
      // Pages confirmed while the proxy read them stay as the user left them.
      const next = applyAiAnswer(latestPages.current, answers, steppers);
      setPages(next.pages);
      setSteppers(next.steppers);
    } catch (failure) {
      if (mine === run.current) setAiError(aiFailureText(failure, t));
    } finally {
      if (mine === run.current) setAiBusy(false);
    }
  };

  const update = (index: number, change: (page: SplitPage) => SplitPage) => setPages((list) => list.map((p) => (p.index === index ? change(p) : p)));

  const submit = () => {
    if (!loaded || !canSubmitSplit(pages)) return;
    const names = splitFileNames(pages.map((p) => p.title));
    const files = loaded.bytes.map((bytes, i) => new File([bytes as BlobPart], names[i]!, { type: "application/pdf" }));
    onSubmit({ files, floorByIndex: floorByIndex(pages), setName: setName.trim() || loaded.baseName });
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    void pick(event.dataTransfer.files[0]);
  };

  if (!open) return null;
  const left = pagesLeft(pages);
  const chips = stepperFloorCodes(steppers.basements, steppers.above);
  const footer = loaded && (
    <div className="pj-toolbar">
      {left > 0 && <span className="pj-aside">{fillPlaceholders(t("fs_left"), { n: left })}</span>}
      <span className="dv-grow" />
      <ShellButton variant="primary" disabled={!canSubmitSplit(pages)} onClick={submit}>
        {countText(t, lang, "fs_submit", pages.length)}
      </ShellButton>
    </div>
  );

  return (
    <ProjectDialog title={t("fs_title")} closeLabel={t("d_cancel")} onClose={onClose} wide error={error} footer={footer}>
      <div className="pj-form">
        <div
          className="pj-drop"
          role="button"
          tabIndex={0}
          onClick={() => picker.current?.click()}
          onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && (e.preventDefault(), picker.current?.click())}
          onDragOver={(e) => e.preventDefault()}
          onDrop={onDrop}
        >
          <span>{t("fs_drop")}</span>
          <span className="pj-form__note">{t("fs_drop_note")}</span>
          <input ref={picker} type="file" hidden accept="application/pdf" data-testid="floor-split-input" onChange={(e) => (void pick(e.target.files?.[0]), (e.target.value = ""))} />
        </div>
        {reading !== null && <p role="status">{fillPlaceholders(t("fs_reading"), { f: reading })}</p>}
        {loaded && (
          <>
            <div className="pj-toolbar">
              <strong>
                {t("fs_pages")} {pages.length}
              </strong>
              <label className="pj-toolbar">
                {t("fs_basements")}
                <input type="number" min={0} max={MAX_BASEMENT} value={steppers.basements} onChange={(e) => setSteppers((s) => ({ ...s, basements: clamp(e.target.valueAsNumber, 0, MAX_BASEMENT) }))} />
              </label>
              <label className="pj-toolbar">
                {t("fs_above")}
                <input type="number" min={1} max={MAX_ABOVE} value={steppers.above} onChange={(e) => setSteppers((s) => ({ ...s, above: clamp(e.target.valueAsNumber, 1, MAX_ABOVE) }))} />
              </label>
              <ShellButton icon="sparkle" busy={aiBusy} disabled={aiBusy} onClick={() => void suggest()}>
                {aiBusy ? t("fs_ai_busy") : t("fs_ai")}
              </ShellButton>
            </div>
            <Field label={t("fs_set")}>
              <ShellInput aria-label={t("fs_set")} value={setName} onChange={(e) => setSetName(e.target.value)} />
            </Field>
            <p className="pj-form__note">{t("fs_hint")}</p>
            {aiError && (
              <p className="pj-form__error" role="alert">
                {aiError}
              </p>
            )}
            <ol className="pj-rows">
              {pages.map((page) => (
                <li key={page.index} className="pj-row" data-page-index={page.index}>
                  {thumbs[page.index] ? <img className="pj-split-thumb" src={thumbs[page.index]!} alt="" /> : <span className="pj-split-thumb" aria-hidden />}
                  <div className="pj-row__main">
                    <div className="pj-toolbar">
                      <span>{fillPlaceholders(t("fs_page_n"), { n: page.index + 1 })}</span>
                      <input aria-label={`${t("fs_page_title")} ${page.index + 1}`} value={page.title} onChange={(e) => update(page.index, (p) => ({ ...p, title: e.target.value }))} />
                      <span className="pj-tag">{t(BADGE_KEY[pageBadge(page)])}</span>
                      {!page.confirmed && page.suggestion && (
                        <ShellButton size="sm" onClick={() => update(page.index, acceptSuggestion)}>
                          {t("fs_ai_accept")}
                        </ShellButton>
                      )}
                    </div>
                    <div className="pj-chips" role="group" aria-label={`${t("fs_floors_of")} ${page.index + 1}`}>
                      {chips.map((code) => (
                        <button key={code} type="button" className="pj-chip" aria-pressed={page.floors.includes(code)} onClick={() => update(page.index, (p) => toggleFloor(p, code))}>
                          {floorLabel(code)}
                        </button>
                      ))}
                      <button type="button" className="pj-chip" title={t("fs_reference_tip")} aria-pressed={isReferencePressed(page)} onClick={() => update(page.index, markReference)}>
                        {t("fs_reference")}
                      </button>
                    </div>
                  </div>
                </li>
              ))}
            </ol>
          </>
        )}
      </div>
    </ProjectDialog>
  );
}
