// The editor component of the contract: the preferences and the language around the controller.
import { useMemo } from "react";
import { usePrefs } from "../../core/prefs/use-prefs";
import { LangContext } from "../../text/lang";
import type { DrawingEditorProps } from "../contract";
import { DrawingEditorCore } from "./DrawingEditorCore";

export function DrawingEditor(props: DrawingEditorProps) {
  const prefs = usePrefs();
  const { lang, setLang } = prefs;
  const value = useMemo(() => ({ lang, setLang }), [lang, setLang]);
  return (
    <LangContext.Provider value={value}>
      <DrawingEditorCore {...props} prefs={prefs} />
    </LangContext.Provider>
  );
}
