// The survey screen's device preferences as state that is stored as it changes.
import { useState } from "react";
import {
  loadSurveyAddMode,
  loadSurveyPanelHidden,
  loadSurveyPinStyle,
  loadSurveyUiPct,
  saveSurveyAddMode,
  saveSurveyPanelHidden,
  saveSurveyPinStyle,
  saveSurveyUiPct,
  type SurveyPinStyle,
} from "../prefs";

export function useSurveyPrefs(projectId: string | null) {
  const [pinStyle, setPinStyle] = useState(() => loadSurveyPinStyle(projectId));
  const [addMode, setAddMode] = useState(() => loadSurveyAddMode(projectId));
  const [panelHidden, setPanelHidden] = useState(loadSurveyPanelHidden);
  const [uiPct, setUiPct] = useState(loadSurveyUiPct);
  return {
    pinStyle,
    setPinStyle: (style: SurveyPinStyle) => {
      setPinStyle(style);
      saveSurveyPinStyle(projectId, style);
    },
    addMode,
    setAddMode: (on: boolean) => {
      setAddMode(on);
      saveSurveyAddMode(projectId, on);
    },
    panelHidden,
    togglePanel: (hidden: boolean) => {
      setPanelHidden(hidden);
      saveSurveyPanelHidden(hidden);
    },
    uiPct,
    setUiPct: (pct: number) => {
      setUiPct(pct);
      saveSurveyUiPct(pct);
    },
  };
}
