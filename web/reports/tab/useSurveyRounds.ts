// The survey rounds a template report can be filled from, the one remembered for the project,
// and each round's entry count (for the hint that survey records would go unused).
import { useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import {
  countSurveyEntriesByRound, hasUnassignedSurveyLogs, listSurveyRounds, loadRememberedSurveyRound, pickSurveyRound, rememberSurveyRound, surveyRoundOptions,
  type RoundKey, type RoundOption,
} from "../../survey/rounds";

export function useSurveyRounds(projectId: string) {
  const [options, setOptions] = useState<RoundOption[]>([]);
  const [round, setRound] = useState<RoundKey>(null);
  const [counts, setCounts] = useState<Map<RoundKey, number>>(new Map());
  useEffect(() => {
    let live = true;
    void (async () => {
      const [rounds, legacy, entries] = await Promise.all([
        listSurveyRounds(supabase, projectId),
        hasUnassignedSurveyLogs(supabase, projectId),
        countSurveyEntriesByRound(supabase, projectId),
      ]);
      if (!live) return;
      const list = surveyRoundOptions(rounds, legacy);
      setOptions(list);
      setRound(pickSurveyRound(list, loadRememberedSurveyRound(projectId)));
      setCounts(entries);
    })().catch((failure: unknown) => console.warn("[reportsApi] 요청 실패", failure));
    return () => {
      live = false;
    };
  }, [projectId]);
  const choose = (key: RoundKey) => {
    setRound(key);
    rememberSurveyRound(projectId, key);
  };
  return { options, round, choose, entries: counts.get(round) ?? 0 };
}
