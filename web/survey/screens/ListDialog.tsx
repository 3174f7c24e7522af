// Every entry of the sheet and round, grouped by area, with filters for what is missing.
import { useEffect, useState } from "react";
import { useDictionary } from "../../text";
import { compareNumbers, loadSheetEntryList, matchesFilters, type ListFilter, type ListScope, type SheetEntryList } from "../store/entryList";
import { sizeSummary, splitMulti, type SurveyEntry } from "../model";
import type { SupabaseClient } from "@supabase/supabase-js";
import type { SurveyStore } from "../store/offlineStore";

interface Props {
  client: SupabaseClient | null;
  store: SurveyStore;
  scope: ListScope;
  areaOrder: readonly string[];
  onChoose: (area: string, entry: SurveyEntry) => void;
  onClose: () => void;
}

const sameFilter = (a: ListFilter, b: ListFilter) => (typeof a === "string" || typeof b === "string" ? a === b : a.type === b.type);

export function ListDialog({ client, store, scope, areaOrder, onChoose, onClose }: Props) {
  const t = useDictionary().mobile.survey;
  const [list, setList] = useState<SheetEntryList | null>(null);
  const [filters, setFilters] = useState<ListFilter[]>([]);

  useEffect(() => {
    let live = true;
    void loadSheetEntryList(client, store, scope)
      .catch(() => loadSheetEntryList(null, store, scope))
      .then((loaded) => live && setList(loaded));
    return () => {
      live = false;
    };
    // Loaded once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const all = list?.areas.flatMap((a) => a.entries) ?? [];
  const onServer = list?.onServer ?? new Set<string>();
  const count = (f: ListFilter) => all.filter((e) => matchesFilters(e, [f], onServer)).length;
  const types = [...new Set(all.flatMap((e) => splitMulti(e.values.defect_type)))];
  const chips: { filter: ListFilter; label: string }[] = [
    ...(["notUploaded", "noPhoto", "noPin"] as const).filter((f) => count(f) > 0).map((f) => ({ filter: f, label: `${t[f]} ${count(f)}` })),
    ...(types.length > 1 ? types.map((type) => ({ filter: { type }, label: type })) : []),
  ];
  const toggle = (f: ListFilter) => setFilters(filters.some((x) => sameFilter(x, f)) ? filters.filter((x) => !sameFilter(x, f)) : [...filters, f]);
  const order = (area: string) => (areaOrder.includes(area) ? areaOrder.indexOf(area) : areaOrder.length);
  const groups = (list?.areas ?? [])
    .map((a) => ({ area: a.area, entries: a.entries.filter((e) => matchesFilters(e, filters, onServer)).sort((x, y) => compareNumbers(x.no, y.no)) }))
    .filter((g) => g.entries.length > 0)
    .sort((a, b) => order(a.area) - order(b.area) || a.area.localeCompare(b.area));
  const shown = groups.reduce((n, g) => n + g.entries.length, 0);

  return (
    <div role="dialog" aria-label={t.listTitle} className="survey-dialog survey-list">
      <h3>
        {t.listTitle} {all.length}
      </h3>
      <button type="button" onClick={onClose}>
        {t.listClose}
      </button>
      {!list && <p>{t.listLoading}</p>}
      {list && (
        <>
          <div role="group" className="survey-chips">
            {chips.map((c) => (
              <button key={c.label} type="button" aria-pressed={filters.some((f) => sameFilter(f, c.filter))} onClick={() => toggle(c.filter)}>
                {c.label}
              </button>
            ))}
          </div>
          {filters.length > 0 && <p>{t.listFiltered(shown, all.length)}</p>}
          {all.length === 0 ? <p>{t.empty}</p> : shown === 0 && <p>{t.listNoMatch}</p>}
          {groups.map((g) => (
            <section key={g.area} aria-label={g.area}>
              <h4>
                {g.area}
                {g.area === scope.shown.area && <span className="survey-badge"> {t.listHere}</span>}
              </h4>
              <ul>
                {g.entries.map((e) => (
                  <li key={e.uid}>
                    <button type="button" onClick={() => onChoose(g.area, e)}>
                      <b>#{e.no}</b> {[e.values.member, e.values.defect_type].filter((v) => typeof v === "string" && v).join(" · ") || "—"} · {sizeSummary(e, scope.defs, t.fullArea)} ·{" "}
                      {typeof e.values.cause === "string" && e.values.cause ? e.values.cause : "—"} · {t.photoN(e.photos.length)}
                      {e.photos.length === 0 && <span className="survey-badge"> {t.noPhoto}</span>}
                      {!e.pin && <span className="survey-badge"> {t.noPin}</span>}
                      {!onServer.has(e.uid) && <span className="survey-badge"> {t.notUploaded}</span>}
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          ))}
        </>
      )}
    </div>
  );
}
