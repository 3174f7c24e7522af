// The AX engine: proxy adapters, the suggestion and findings stores and the question log
// of one editor. Measurement, question and review take turns; the analysis runs beside them.
import { readAnalysis, readAnswer, readFindings, readSuggestion } from "./answers";
import { canvasCollector, type CanvasCollector } from "./collector";
import {
  createMeasureAdapter,
  createQaAdapter,
  createReviewAdapter,
  type AxMeasureAdapter,
  type AxQaAdapter,
  type AxReviewAdapter,
  type ProxyOptions,
} from "./proxy";
import { createFindingsStore, createSuggestionStore, type FindingsStore, type SuggestionStore } from "./stores";
import type { Analysis, AnalysisRequest, Answer, Finding, MeasurementRequest, QuestionRequest, ReviewRequest, Suggestion } from "./types";

export const ENGINE_BUSY = "AX engine is already processing a request";

export interface AxEngine {
  readonly suggestions: SuggestionStore;
  readonly findings: FindingsStore;
  readonly collector: CanvasCollector;
  readonly adapter: AxMeasureAdapter;
  readonly qaAdapter: AxQaAdapter;
  readonly reviewAdapter: AxReviewAdapter;
  readonly answers: readonly Answer[];
  readonly processing: boolean;
  requestMeasurement(request: MeasurementRequest): Promise<Suggestion>;
  requestAnalysis(request: AnalysisRequest, signal?: AbortSignal): Promise<Analysis>;
  accept(id: string): Suggestion;
  edit(id: string, valueInSqm: number, displayText: string): Suggestion;
  reject(id: string): Suggestion;
  askQuestion(request: QuestionRequest): Promise<Answer>;
  getAnswers(): Answer[];
  clearAnswers(): void;
  reviewDrawing(request: ReviewRequest): Promise<Finding[]>;
  acceptFinding(id: string): Finding;
  rejectFinding(id: string): Finding;
  getFindings(): Finding[];
  onFindingsChange(listener: (findings: Finding[]) => void): () => void;
}

export type AxEngineOptions = ProxyOptions;

export function createAxEngine(options: AxEngineOptions): AxEngine {
  const suggestions = createSuggestionStore();
  const findings = createFindingsStore();
  const adapter = createMeasureAdapter(options);
  const qaAdapter = createQaAdapter(options);
  const reviewAdapter = createReviewAdapter(options);
  let answers: Answer[] = [];
  let processing = false;

  async function exclusive<T>(run: () => Promise<T>): Promise<T> {
    if (processing) throw new Error(ENGINE_BUSY);
    processing = true;
    try {
      return await run();
    } finally {
      processing = false;
    }
  }

  return {
    suggestions,
    findings,
    collector: canvasCollector,
    adapter,
    qaAdapter,
    reviewAdapter,
    get answers() {
      return answers;
    },
    get processing() {
      return processing;
    },
    requestMeasurement: (request) =>
      exclusive(async () => {
        const suggestion = readSuggestion(await adapter.requestMeasurement(request));
        suggestions.add(suggestion);
        return suggestion;
      }),
    requestAnalysis: async (request, signal) => readAnalysis(await adapter.requestAnalysis(request, signal)),
    accept: (id) => suggestions.accept(id),
    edit: (id, valueInSqm, displayText) => suggestions.edit(id, valueInSqm, displayText),
    reject: (id) => suggestions.reject(id),
    askQuestion: (request) =>
      exclusive(async () => {
        const answer = readAnswer(await qaAdapter.askQuestion(request));
        answers = [...answers, answer];
        return answer;
      }),
    getAnswers: () => answers,
    clearAnswers() {
      answers = [];
    },
    reviewDrawing: (request) =>
      exclusive(async () => {
        const found = readFindings(await reviewAdapter.reviewDrawing(request));
        for (const finding of found) findings.add(finding);
        return found;
      }),
    acceptFinding: (id) => findings.accept(id),
    rejectFinding: (id) => findings.reject(id),
    getFindings: () => findings.getAll(),
    onFindingsChange: (listener) => findings.onChange(listener),
  };
}
