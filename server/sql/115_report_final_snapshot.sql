-- Meetings join the period snapshot, and the final snapshot (final and template reports) is
-- gathered in the database too. Both run with the caller's rights. A snapshot is read by every
-- member of the project, so meetings restricted to a few readers, and the quotes taken from
-- them, never enter it whoever gathers it.

create or replace function public.report_snapshot_meetings(p_project uuid, p_start date, p_end date) returns jsonb
language sql stable set search_path = public, pg_temp as $$
  with held as (
    select m.id, m.title, m.held_at from public.meetings m
     where m.project_id = p_project and m.visibility = 'project' and m.held_at between p_start and p_end
  ), decided as (
    select p.id, p.title, h.held_at, p.created_at from public.meeting_proposals p join held h on h.id = p.meeting_id
     where p.kind = 'decision' and p.status = 'accepted'
  )
  select jsonb_build_object(
    'count', (select count(*) from held),
    'list', coalesce((select jsonb_agg(jsonb_build_object('title', title, 'held_at', held_at) order by held_at, title) from held), '[]'::jsonb),
    'decisions', coalesce((select jsonb_agg(jsonb_build_object('title', title) order by held_at, created_at) from decided), '[]'::jsonb),
    'evidence', coalesce((select jsonb_agg(id order by held_at, title) from held), '[]'::jsonb)
                || coalesce((select jsonb_agg(id order by held_at, created_at) from decided), '[]'::jsonb))
$$;
revoke execute on function public.report_snapshot_meetings(uuid, date, date) from public, anon;
grant execute on function public.report_snapshot_meetings(uuid, date, date) to authenticated, service_role;

-- The period snapshot as before, its meetings now filled.
do $$
declare
  v_source text;
begin
  select pg_get_functiondef('public.report_period_snapshot(uuid, date, date, date, text)'::regprocedure) into v_source;
  v_source := replace(v_source,
    $old$'meetings', jsonb_build_object('count', 0, 'list', '[]'::jsonb, 'decisions', '[]'::jsonb, 'evidence', '[]'::jsonb));$old$,
    $new$'meetings', public.report_snapshot_meetings(p_project, p_start, p_end));$new$);
  if position('report_snapshot_meetings' in v_source) = 0 then
    raise exception 'report_period_snapshot has an unexpected body';
  end if;
  execute v_source;
end $$;

-- The project's first recorded day: its earliest daily log, issue, RFI or shared meeting, never
-- later than today.
create or replace function public.report_project_start(p_project uuid, p_today date, p_zone text default 'Asia/Seoul') returns date
language sql stable set search_path = public, pg_temp as $$
  select least(p_today, coalesce(least(
    (select min(l.log_date) from public.daily_logs l where l.project_id = p_project),
    (select min((i.created_at at time zone p_zone)::date) from public.issues i where i.project_id = p_project),
    (select min((r.created_at at time zone p_zone)::date) from public.rfis r where r.project_id = p_project),
    (select min(m.held_at) from public.meetings m where m.project_id = p_project and m.visibility = 'project')), p_today))
$$;
revoke execute on function public.report_project_start(uuid, date, text) from public, anon;
grant execute on function public.report_project_start(uuid, date, text) to authenticated, service_role;

-- The final snapshot: the period snapshot from p_start to p_today plus the project's whole
-- record. Submittals and markups join when asked for.
create or replace function public.report_final_snapshot(
  p_project uuid, p_sections text[], p_start date, p_today date, p_zone text default 'Asia/Seoul',
  p_with_submittals boolean default true, p_with_markups boolean default true
) returns jsonb
language plpgsql stable set search_path = public, pg_temp as $$
declare
  v_snap jsonb := public.report_period_snapshot(p_project, p_start, p_today, p_today, p_zone);
  v_sheets jsonb;
begin
  select jsonb_build_object(
           'count', count(*),
           'list', coalesce(jsonb_agg(jsonb_build_object('code', s.code, 'name', s.name, 'scale', s.scale,
                                                         'set', coalesce(nullif(btrim(s.set_name), ''), '미분류'))
                                      order by s.set_name, s.sheet_no), '[]'::jsonb),
           'evidence', coalesce(jsonb_agg(s.id order by s.set_name, s.sheet_no), '[]'::jsonb))
    into v_sheets from public.sheets s where s.project_id = p_project and s.is_current;

  v_snap := v_snap
    || jsonb_build_object('sections', to_jsonb(coalesce(p_sections, '{}'::text[])))
    || jsonb_build_object('project', (select jsonb_build_object('name', p.name, 'site', nullif(btrim(p.site), ''),
                                                                 'client', nullif(btrim(p.client), ''),
                                                                 'code', nullif(btrim(coalesce(p.code, '')), ''))
                                        from public.projects p where p.id = p_project))
    || jsonb_build_object('sheets', v_sheets)
    || jsonb_build_object('decisionsLedger', (
         with ledger as (
           select d.id, d.title, d.created_at,
                  (select r from jsonb_array_elements(d.evidence_refs) r
                    where r ->> 'kind' = 'meeting' and (r ->> 'meeting_id') is not null limit 1) as ref
             from public.project_decisions d where d.project_id = p_project
         ), sourced as (
           select l.id, l.title, l.created_at, m.title as meeting, m.held_at, l.ref ->> 'quote' as quote
             from ledger l
             left join public.meetings m on m.id = (l.ref ->> 'meeting_id')::uuid and m.visibility = 'project'
         )
         select jsonb_build_object(
           'count', count(*),
           'list', coalesce(jsonb_agg(jsonb_build_object(
                      'title', title, 'decided', to_char((created_at at time zone p_zone)::date, 'YYYY-MM-DD'),
                      'sourceMeeting', meeting, 'sourceHeldAt', held_at,
                      'sourceQuote', case when meeting is null then null else left(quote, 300) end)
                    order by created_at), '[]'::jsonb),
           'evidence', coalesce(jsonb_agg(id order by created_at), '[]'::jsonb))
         from sourced));

  v_snap := jsonb_set(v_snap, '{issues,all}', coalesce((
    select jsonb_agg(jsonb_build_object('number', i.number, 'title', i.title, 'status', i.status, 'priority', i.priority, 'due', i.due_date) order by i.number)
      from public.issues i where i.project_id = p_project), '[]'::jsonb));
  v_snap := jsonb_set(v_snap, '{rfis,all}', coalesce((
    select jsonb_agg(jsonb_build_object('number', r.number, 'subject', r.subject, 'status', r.status, 'due', r.due_date) order by r.number)
      from public.rfis r where r.project_id = p_project and r.status not in ('draft', 'void')), '[]'::jsonb));

  if p_with_submittals then
    v_snap := v_snap || jsonb_build_object('submittals', (
      select jsonb_build_object('count', count(*),
               'list', coalesce(jsonb_agg(jsonb_build_object('number', s.number, 'title', s.title, 'type', s.submittal_type, 'status', s.status, 'due', s.due_date) order by s.number), '[]'::jsonb),
               'evidence', coalesce(jsonb_agg(s.id order by s.number), '[]'::jsonb))
        from public.submittal_items s where s.project_id = p_project));
  end if;
  if p_with_markups then
    v_snap := v_snap || jsonb_build_object('markups', (
      with per_sheet as (
        select s.id, s.code, s.name, s.set_name, s.sheet_no,
               count(m.id) as markups, count(m.id) filter (where m.review_status <> 'none') as reviewed,
               coalesce(jsonb_agg(m.id) filter (where m.id is not null), '[]'::jsonb) as ids
          from public.sheets s
          left join public.markups m on m.sheet_id = s.id and m.visibility = 'published' and m.deleted_at is null
         where s.project_id = p_project and s.is_current
         group by s.id
      )
      select jsonb_build_object('count', coalesce(sum(markups), 0),
               'bySheet', coalesce(jsonb_agg(jsonb_build_object('code', code, 'name', name, 'count', markups, 'reviewed', reviewed) order by set_name, sheet_no) filter (where markups > 0), '[]'::jsonb),
               'evidence', coalesce((select jsonb_agg(e) from per_sheet p2, jsonb_array_elements(p2.ids) e), '[]'::jsonb))
        from per_sheet));
  end if;
  return v_snap;
end $$;
revoke execute on function public.report_final_snapshot(uuid, text[], date, date, text, boolean, boolean) from public, anon;
grant execute on function public.report_final_snapshot(uuid, text[], date, date, text, boolean, boolean) to authenticated, service_role;
