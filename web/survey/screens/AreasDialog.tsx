// Creating survey areas on a sheet: floors from a count of basements and floors above
// ground, with roof and penthouse, and per floor its vertical and floor members.
import { useState } from "react";
import { surveyAreaName, type SurveyAreaKind } from "../../reports/forms/surveyAreas";
import { useDictionary } from "../../text";
import type { SurveyAreasRecord } from "../store/offlineStore";

export type AreaSpec = SurveyAreasRecord["spec"];
export const DEFAULT_AREA_SPEC: AreaSpec = { basements: 1, aboveGround: 1, roof: false, penthouse: false };

/** The floors of a spec, deepest first, each with the areas it can hold. */
export function areaFloors(spec: AreaSpec): { floor: string; areas: { kind: SurveyAreaKind; name: string }[] }[] {
  const floors: string[] = [];
  for (let n = spec.basements; n >= 1; n--) floors.push(`지하 ${n}층`);
  for (let n = 1; n <= spec.aboveGround; n++) floors.push(`지상 ${n}층`);
  const tops = [...(spec.roof ? ["지붕층"] : []), ...(spec.penthouse ? ["옥탑층"] : [])];
  return [
    ...floors.map((floor) => ({ floor, kinds: ["vertical", "horizontal"] as SurveyAreaKind[] })),
    ...tops.map((floor) => ({ floor, kinds: ["horizontal"] as SurveyAreaKind[] })),
  ].map(({ floor, kinds }) => ({ floor, areas: kinds.map((kind) => ({ kind, name: surveyAreaName(floor, kind) })) }));
}

interface Props {
  initial: AreaSpec;
  existing: readonly string[];
  onCreate: (spec: AreaSpec, created: string[]) => void;
  onCancel: () => void;
}

export function AreasDialog({ initial, existing, onCreate, onCancel }: Props) {
  const t = useDictionary().mobile.survey.areas;
  const [spec, setSpec] = useState(initial);
  const [picked, setPicked] = useState<Set<string>>(new Set());
  const floors = areaFloors(spec);
  const candidates = floors.flatMap((f) => f.areas).filter((a) => !existing.includes(a.name));
  const chosen = candidates.filter((a) => picked.has(a.name)).map((a) => a.name);
  const count = (key: "basements" | "aboveGround", label: string) => (
    <label>
      {label} {t.floorCount(spec[key])}
      <button type="button" aria-label={`${label} −`} disabled={spec[key] <= 0} onClick={() => setSpec({ ...spec, [key]: spec[key] - 1 })}>−</button>
      <button type="button" aria-label={`${label} +`} onClick={() => setSpec({ ...spec, [key]: spec[key] + 1 })}>+</button>
    </label>
  );
  const toggle = (name: string) => {
    const next = new Set(picked);
    if (!next.delete(name)) next.add(name);
    setPicked(next);
  };
  return (
    <div role="dialog" aria-label={t.title} className="survey-dialog">
      <h3>{t.title}</h3>
      <p>{t.hint}</p>
      {count("basements", t.basement)}
      {count("aboveGround", t.aboveGround)}
      {(["roof", "penthouse"] as const).map((key) => (
        <label key={key}>
          <input type="checkbox" checked={spec[key]} onChange={() => setSpec({ ...spec, [key]: !spec[key] })} />
          {t[key]}
        </label>
      ))}
      {floors.length === 0 && <p>{t.noFloors}</p>}
      <ul className="survey-area-floors">
        {floors.map(({ floor, areas }) => (
          <li key={floor} role="group" aria-label={floor}>
            {floor}
            {areas.map((a) => {
              const exists = existing.includes(a.name);
              return (
                <button key={a.kind} type="button" disabled={exists} aria-pressed={picked.has(a.name)} onClick={() => toggle(a.name)}>
                  {t[a.kind]}
                  {exists && ` · ${t.exists}`}
                </button>
              );
            })}
          </li>
        ))}
      </ul>
      <p>{t.picked(chosen.length, candidates.length)}</p>
      <small>{t.noRename}</small>
      <button type="button" disabled={chosen.length === 0} onClick={() => onCreate(spec, chosen)}>
        {t.create(chosen.length)}
      </button>
      <button type="button" onClick={onCancel}>
        {t.cancel}
      </button>
    </div>
  );
}
