// The outline of an AI area suggestion, corrected by hand on the canvas: its vertices are
// dragged, added and removed, the value follows at the proxy's own scale, and each gesture
// is one step of undo. The corrected outline is what an accepted suggestion saves.
import { useCallback, useMemo, useRef, useState } from "react";
import type { PageSizePt, Suggestion } from "../../assistant/types";
import type { Point } from "../../markups/markup";
import { polygonArea } from "../../markups/measurement";
import { displayedFigure, editedFigure } from "../canvas/AiSuggestionOverlay";
import type { OutlineEdit } from "../painter/aiLayers";

interface SuggestionEditor {
  suggestions: readonly Suggestion[];
  edit(id: string, valueInSqm: number, displayText: string): void;
}

/** Where the edit started: the outline then (page fractions) and its value in m². */
interface Session {
  id: string;
  start: Point[];
  startSqm: number;
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

export function useSuggestionOutline(client: SuggestionEditor, pageSize: PageSizePt | null) {
  const [session, setSession] = useState<Session | null>(null);
  const [outlines, setOutlines] = useState<ReadonlyMap<string, Point[]>>(new Map());
  const history = useRef<Point[][]>([]);
  const dragMark = useRef<Point[] | null>(null);
  const latest = useRef({ client, session, outlines });
  latest.current = { client, session, outlines };

  /** The suggestion with its corrected outline, when it has one. */
  const withOutline = useCallback(
    (s: Suggestion): Suggestion => {
      const polygon = outlines.get(s.id);
      return polygon ? { ...s, evidence: { ...s.evidence, polygon, points: polygon } } : s;
    },
    [outlines],
  );

  const current = (): Point[] | null => {
    const { session: open, outlines: shapes, client: c } = latest.current;
    if (!open) return null;
    return shapes.get(open.id) ?? c.suggestions.find((s) => s.id === open.id)?.evidence.polygon ?? null;
  };

  const reshape = (poly: Point[]) => {
    const { session: open, client: c } = latest.current;
    const suggestion = open && c.suggestions.find((s) => s.id === open.id);
    if (!open || !suggestion) return;
    const next = new Map(latest.current.outlines).set(open.id, poly);
    latest.current.outlines = next;
    setOutlines(next);
    const startArea = polygonArea(open.start);
    const sqm = startArea > 0 ? (open.startSqm * polygonArea(poly)) / startArea : open.startSqm;
    const shown = displayedFigure({ ...suggestion, result: { ...suggestion.result, valueInSqm: sqm } });
    const { valueInSqm, displayText } = editedFigure(shown.value, shown.unit);
    c.edit(open.id, valueInSqm, displayText);
  };

  const finish = useCallback(() => {
    history.current = [];
    dragMark.current = null;
    setSession(null);
  }, []);

  /** Opens the suggestion's outline for editing, or closes it when it is the one open. */
  const toggle = useCallback(
    (id: string) => {
      if (latest.current.session?.id === id) return finish();
      const suggestion = latest.current.client.suggestions.find((s) => s.id === id);
      if (!suggestion || suggestion.evidence.polygon.length < 3) return;
      history.current = [];
      dragMark.current = null;
      const start = latest.current.outlines.get(id) ?? suggestion.evidence.polygon;
      setSession({ id, start, startSqm: suggestion.result.valueInSqm });
    },
    [finish],
  );

  /** Undoes the last gesture on the open outline; false when there is none. */
  const undo = useCallback((): boolean => {
    const previous = history.current.pop();
    if (!previous || !latest.current.session) return false;
    reshape(previous);
    return true;
  }, []); // eslint-disable-line react-hooks/exhaustive-deps -- reshape reads the latest state

  const width = pageSize?.width ?? 0;
  const height = pageSize?.height ?? 0;
  const outlineEdit = useMemo<OutlineEdit | null>(() => {
    if (!session || !(width > 0 && height > 0)) return null;
    const target = client.suggestions.find((s) => s.id === session.id);
    if (!target || target.status === "accepted" || target.status === "rejected") return null;
    const fractions = outlines.get(session.id) ?? target.evidence.polygon;
    const toFraction = (p: Point): Point => ({ x: clamp01(p.x / width), y: clamp01(p.y / height) });
    const change = (make: (poly: Point[]) => Point[] | null, mark: Point[] | null) => {
      const poly = current();
      const next = poly && make(poly);
      if (!poly || !next) return;
      if (mark) history.current.push(mark);
      reshape(next);
    };
    return {
      poly: fractions.map((p) => ({ x: p.x * width, y: p.y * height })),
      onGrab: () => void (dragMark.current = current()),
      onVertexDrag(index, point) {
        const mark = dragMark.current;
        dragMark.current = null;
        change((poly) => (index < poly.length ? poly.map((p, i) => (i === index ? toFraction(point) : p)) : null), mark);
      },
      onVertexInsert(after, point) {
        const poly = current();
        change((p) => (after < p.length ? [...p.slice(0, after + 1), toFraction(point), ...p.slice(after + 1)] : null), poly);
      },
      onVertexRemove(index) {
        const poly = current();
        change((p) => (p.length > 3 && index < p.length ? p.filter((_, i) => i !== index) : null), poly);
      },
    };
  }, [session, outlines, client.suggestions, width, height]); // eslint-disable-line react-hooks/exhaustive-deps -- current and reshape read the latest state

  return { editingId: outlineEdit ? session!.id : null, outlineEdit, withOutline, toggle, finish, undo };
}
