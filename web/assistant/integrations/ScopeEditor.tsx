// Preset buttons and the area × verb table of scopes; risky cells carry the danger background.
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { Translator } from "../../text/translator";
import { isRiskyScope, presetScopes, SCOPE_PRESETS, SCOPE_TABLE, SCOPE_VERBS, type ApiTokenScope } from "./scopes";

export interface ScopeEditorProps {
  t: Translator;
  value: readonly ApiTokenScope[];
  onChange: (scopes: ApiTokenScope[]) => void;
}

const areaLabel = (area: string, t: Translator) => {
  const text = t(`apitoken_area_${area}`);
  return text === `apitoken_area_${area}` ? area : text;
};

/** A scope as its row and column of the table name it: "도면 · 읽기". */
export function scopeLabel(scope: string, t: Translator): string {
  for (const row of SCOPE_TABLE) {
    for (const verb of SCOPE_VERBS) if (row.cells[verb] === scope) return `${areaLabel(row.area, t)} · ${t(`apitoken_act_${verb}`)}`;
  }
  return scope;
}

export function ScopeEditor({ t, value, onChange }: ScopeEditorProps) {
  const chosen = new Set(value);
  const toggle = (scope: ApiTokenScope) =>
    onChange(chosen.has(scope) ? value.filter((s) => s !== scope) : [...value, scope]);
  return (
    <div className="ig-scopes">
      <div className="ig-scopes__presets">
        {SCOPE_PRESETS.map((preset) => (
          <ShellButton key={preset} size="sm" onClick={() => onChange(presetScopes(preset))}>
            {t(`apitoken_preset_${preset}`)}
          </ShellButton>
        ))}
      </div>
      <table className="ig-scopes__table">
        <thead>
          <tr>
            <th scope="col">{t("apitoken_area")}</th>
            {SCOPE_VERBS.map((verb) => (
              <th key={verb} scope="col">
                {t(`apitoken_act_${verb}`)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {SCOPE_TABLE.map((row) => (
            <tr key={row.area}>
              <th scope="row">{areaLabel(row.area, t)}</th>
              {SCOPE_VERBS.map((verb) => {
                const scope = row.cells[verb];
                if (!scope) return <td key={verb}>—</td>;
                return (
                  <td key={verb} className={isRiskyScope(scope) ? "ig-scopes__cell--risky" : undefined}>
                    <input type="checkbox" aria-label={scopeLabel(scope, t)} checked={chosen.has(scope)} onChange={() => toggle(scope)} />
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
      <p className="ig-note">{t("apitoken_risky_note")}</p>
    </div>
  );
}
