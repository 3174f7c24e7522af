-- What the AI proxy's report endpoints write when no outside model is configured: a report's
-- summary from its snapshot, a section redrafted from its own data, and a template set's
-- analysis from its sample reports. The proxy checks the caller's rights and stores the result
-- as the server, so `ai_summary` and `analysis` stay out of clients' hands.

create or replace function public.report_summary_text(p_data jsonb, p_type text) returns text
language plpgsql immutable set search_path = public, pg_temp as $$
declare
  v_lines text[] := '{}';
  v_section jsonb;
  v_list text;
begin
  if p_type = 'template' then
    for v_section in select * from jsonb_array_elements(case when jsonb_typeof(p_data -> 'filled') = 'array' then p_data -> 'filled' else '[]'::jsonb end) loop
      if jsonb_typeof(v_section) = 'object' and coalesce(v_section ->> 'kind', '') <> 'fixed' and coalesce(btrim(v_section ->> 'text'), '') not in ('', '(미기입)', '—') then
        v_lines := v_lines || (coalesce(v_section ->> 'title', '') || ': ' || left(regexp_replace(btrim(v_section ->> 'text'), '\s+', ' ', 'g'), 200));
      end if;
    end loop;
    return array_to_string(v_lines, E'\n');
  end if;
  if jsonb_typeof(p_data -> 'dailyLogs') = 'object' then
    v_lines := v_lines || format('작업일보 %s건, 투입 인원 합계 %s명.', coalesce(p_data #>> '{dailyLogs,count}', '0'), coalesce(p_data #>> '{dailyLogs,workforceTotal}', '0'));
  end if;
  if jsonb_typeof(p_data -> 'issues') = 'object' then
    v_lines := v_lines || format('이슈는 신규 %s건, 종료 %s건이며 미결 %s건이 남아 있습니다.', coalesce(p_data #>> '{issues,newCount}', '0'),
                                 coalesce(p_data #>> '{issues,closedCount}', '0'), coalesce(p_data #>> '{issues,openCount}', '0'));
    select string_agg('#' || (h ->> 'number') || ' ' || (h ->> 'title'), ', ') into v_list
      from jsonb_array_elements(case when jsonb_typeof(p_data #> '{issues,highlights}') = 'array' then p_data #> '{issues,highlights}' else '[]'::jsonb end) h;
    if v_list is not null then v_lines := v_lines || ('주요 미결 이슈: ' || v_list || '.'); end if;
  end if;
  if jsonb_typeof(p_data -> 'rfis') = 'object' then
    v_lines := v_lines || format('RFI는 신규 %s건, 답변 %s건, 미결 %s건입니다.', coalesce(p_data #>> '{rfis,newCount}', '0'),
                                 coalesce(p_data #>> '{rfis,answeredCount}', '0'), coalesce(p_data #>> '{rfis,openCount}', '0'));
    if jsonb_typeof(p_data #> '{rfis,overdue}') = 'array' and jsonb_array_length(p_data #> '{rfis,overdue}') > 0 then
      v_lines := v_lines || format('기한이 지난 RFI가 %s건 있습니다.', jsonb_array_length(p_data #> '{rfis,overdue}'));
    end if;
  end if;
  if jsonb_typeof(p_data -> 'meetings') = 'object' then
    v_lines := v_lines || format('회의 %s회가 열렸습니다.', coalesce(p_data #>> '{meetings,count}', '0'));
    select string_agg(d ->> 'title', ', ') into v_list
      from jsonb_array_elements(case when jsonb_typeof(p_data #> '{meetings,decisions}') = 'array' then p_data #> '{meetings,decisions}' else '[]'::jsonb end) d;
    if v_list is not null then v_lines := v_lines || ('결정 사항: ' || v_list || '.'); end if;
  end if;
  if jsonb_typeof(p_data -> 'decisionsLedger') = 'object' then
    v_lines := v_lines || format('결정 대장에 %s건이 기록되어 있습니다.', coalesce(p_data #>> '{decisionsLedger,count}', '0'));
  end if;
  return array_to_string(v_lines, E'\n');
end $$;

-- A section's text drawn again from its own table (its first rows), else its text tidied.
create or replace function public.report_section_draft_text(p_section jsonb) returns text
language sql immutable set search_path = public, pg_temp as $$
  select case
    when jsonb_typeof(p_section #> '{table,rows}') = 'array' and jsonb_array_length(p_section #> '{table,rows}') > 0 then
      format('%s: %s건', coalesce(p_section ->> 'title', ''), jsonb_array_length(p_section #> '{table,rows}')) || E'\n' || (
        select string_agg(r.line, E'\n' order by r.n) from (
          select n, (select string_agg(c, ' · ') from jsonb_array_elements_text(row) c where btrim(c) <> '') as line
            from jsonb_array_elements(p_section #> '{table,rows}') with ordinality as x(row, n)
           where jsonb_typeof(row) = 'array' and n <= 5) r where r.line is not null)
    else regexp_replace(btrim(coalesce(p_section ->> 'text', '')), '[ \t]+', ' ', 'g')
  end
$$;

-- The report's data with one section's text replaced; a changed text is no longer confirmed.
create or replace function public.report_data_with_section_text(p_data jsonb, p_title text, p_text text) returns jsonb
language sql immutable set search_path = public, pg_temp as $$
  select jsonb_set(p_data, '{filled}', coalesce((
    select jsonb_agg(case when s ->> 'title' = p_title
                          then (s - 'confirmedBy' - 'confirmedAt') || jsonb_build_object('text', p_text, 'confirmed', false, 'origin', 'ai')
                          else s end order by n)
      from jsonb_array_elements(p_data -> 'filled') with ordinality as x(s, n)), '[]'::jsonb))
$$;

-- A template set's proposal from its samples: the first sample's paragraphs, fixed where every
-- sample holds the same paragraph, else to be filled per project (from the project's record
-- where the paragraph's label names one of its fields). At most 200 paragraphs are proposed.
create or replace function public.template_set_analysis(p_set uuid) returns jsonb
language plpgsql stable set search_path = public, pg_temp as $$
declare
  v_texts text[];
  v_para text;
  v_label text;
  v_binding text;
  v_title text;
  v_titles text[] := '{}';
  v_sections jsonb := '[]'::jsonb;
  v_total integer := 0;
  v_fixed integer := 0;
  v_all integer := 0;
  v_fixed_here boolean;
begin
  select array_agg(regexp_replace(content_text, '[ \t\r]+', ' ', 'g') order by created_at, id) into v_texts
    from public.report_template_sources where set_id = p_set;
  if coalesce(array_length(v_texts, 1), 0) = 0 then
    return jsonb_build_object('sections', '[]'::jsonb, 'diffStats', jsonb_build_object('total', 0, 'fixed', 0, 'changed', 0), 'truncated', false);
  end if;
  for v_para in select btrim(p) from unnest(string_to_array(v_texts[1], E'\n')) p where btrim(p) <> '' loop
    v_all := v_all + 1;
    continue when v_total >= 200;
    v_total := v_total + 1;
    select bool_and(position(v_para in t) > 0) into v_fixed_here from unnest(v_texts) t;
    v_label := btrim(split_part(v_para, ':', 1));
    v_binding := case when position(':' in v_para) > 1 then case regexp_replace(v_label, '\s+', '', 'g')
                   when '공사명' then 'project.name' when '현장명' then 'project.site' when '현장' then 'project.site'
                   when '공사장소' then 'project.site' when '발주처' then 'project.client' when '발주자' then 'project.client'
                   when '공사기간' then 'period' when '보고기간' then 'period' when '기간' then 'period' end end;
    v_title := left(case when v_binding is not null then v_label else v_para end, 60);
    if v_title = any (v_titles) then v_title := left(v_title, 55) || ' (' || v_total || ')'; end if;
    v_titles := v_titles || v_title;
    if v_fixed_here then
      v_fixed := v_fixed + 1;
      v_sections := v_sections || jsonb_build_array(jsonb_build_object('title', v_title, 'kind', 'fixed', 'order', v_total, 'fixedText', v_para, 'excerpt', v_para));
    elsif v_binding is not null then
      v_sections := v_sections || jsonb_build_array(jsonb_build_object('title', v_title, 'kind', 'auto', 'order', v_total, 'binding', v_binding, 'excerpt', v_para));
    else
      v_sections := v_sections || jsonb_build_array(jsonb_build_object('title', v_title, 'kind', 'input', 'order', v_total, 'excerpt', v_para));
    end if;
  end loop;
  return jsonb_build_object('sections', v_sections, 'diffStats', jsonb_build_object('total', v_total, 'fixed', v_fixed, 'changed', v_total - v_fixed),
                            'truncated', v_all > v_total);
end $$;

revoke execute on function public.report_summary_text(jsonb, text) from public, anon, authenticated;
revoke execute on function public.report_section_draft_text(jsonb) from public, anon, authenticated;
revoke execute on function public.report_data_with_section_text(jsonb, text, text) from public, anon, authenticated;
revoke execute on function public.template_set_analysis(uuid) from public, anon, authenticated;
