// One set of tools per editor, whose status hints follow the language shown now.
import { useMemo, useRef } from "react";
import { useLang } from "../../text/lang";
import { translatorFor } from "../../text/translator";
import { createEditorTools } from "../tools/registry";
import type { EditorTools } from "../tools/types";

export function useEditorTools(): EditorTools {
  const { lang } = useLang();
  const current = useRef(lang);
  current.current = lang;
  return useMemo(() => createEditorTools((key) => translatorFor(current.current)(key)), []);
}
