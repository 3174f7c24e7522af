// The editor's AI client: one engine per editor, its lists and the status of each kind of call.
import { useCallback, useEffect, useState } from "react";
import { settings } from "../core/config";
import { createAxEngine, type AxEngine } from "./engine";
import type { FetchLike, TokenSource } from "./proxy";
import { sessionTokenSource } from "./token";
import type { Analysis, AnalysisRequest, Answer, Finding, MeasurementRequest, PageSizePt, ReviewRequest, Suggestion, TitleBlockSource } from "./types";

export type AxCallStatus = "idle" | "processing" | "error";

export interface AxClientOptions {
  getToken?: TokenSource;
  fetch?: FetchLike;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function useAxClient(proxyUrl: string = settings.webOrigin, options: AxClientOptions = {}) {
  const [engine] = useState<AxEngine>(() =>
    createAxEngine({ proxyUrl, getToken: options.getToken ?? sessionTokenSource(), fetch: options.fetch }),
  );
  const [suggestions, setSuggestions] = useState<Suggestion[]>(() => engine.suggestions.getAll());
  const [findings, setFindings] = useState<Finding[]>(() => engine.findings.getAll());
  const [answers, setAnswers] = useState<Answer[]>(() => engine.getAnswers());
  const [status, setStatus] = useState<AxCallStatus>("idle");
  const [qaStatus, setQaStatus] = useState<AxCallStatus>("idle");
  const [reviewStatus, setReviewStatus] = useState<AxCallStatus>("idle");
  const [error, setError] = useState<string | null>(null);

  useEffect(() => engine.suggestions.onChange(setSuggestions), [engine]);
  useEffect(() => engine.findings.onChange(setFindings), [engine]);

  // One call's status: "processing", then "idle", or "error" with its message kept.
  const tracked = useCallback(async <T,>(setCall: (status: AxCallStatus) => void, run: () => Promise<T>): Promise<T> => {
    setCall("processing");
    setError(null);
    try {
      const result = await run();
      setCall("idle");
      return result;
    } catch (failure) {
      setError(messageOf(failure));
      setCall("error");
      throw failure;
    }
  }, []);

  const requestMeasurement = useCallback(
    (request: MeasurementRequest): Promise<Suggestion> => tracked(setStatus, () => engine.requestMeasurement(request)),
    [engine, tracked],
  );

  // Question and review failures stay in the state; the caller gets nothing.
  const askQuestion = useCallback(
    (question: string, pageImageBase64: string, pageSizePt: PageSizePt, titleBlock: TitleBlockSource = {}): Promise<Answer | null> =>
      tracked(setQaStatus, async () => {
        const answer = await engine.askQuestion({ question, pageImageBase64, pageSizePt, ...titleBlock });
        setAnswers(engine.getAnswers());
        return answer;
      }).catch(() => null),
    [engine, tracked],
  );

  const reviewDrawing = useCallback(
    (request: ReviewRequest): Promise<Finding[] | null> => tracked(setReviewStatus, () => engine.reviewDrawing(request)).catch(() => null),
    [engine, tracked],
  );

  const analyzeDrawing = useCallback(
    (request: AnalysisRequest, signal?: AbortSignal): Promise<Analysis> => engine.requestAnalysis(request, signal),
    [engine],
  );
  const clearAnswers = useCallback(() => {
    engine.clearAnswers();
    setAnswers([]);
  }, [engine]);
  const seedFindings = useCallback((seed: readonly Finding[]) => seed.forEach((f) => engine.findings.add(f)), [engine]);

  return {
    suggestions,
    status,
    error,
    requestMeasurement,
    analyzeDrawing,
    accept: engine.accept,
    edit: engine.edit,
    reject: engine.reject,
    collector: engine.collector,
    answers,
    qaStatus,
    askQuestion,
    clearAnswers,
    findings,
    reviewStatus,
    reviewDrawing,
    acceptFinding: engine.acceptFinding,
    rejectFinding: engine.rejectFinding,
    clearFindings: engine.findings.clear,
    seedFindings,
    mockMode: false as const,
  };
}

export type AxClient = ReturnType<typeof useAxClient>;
