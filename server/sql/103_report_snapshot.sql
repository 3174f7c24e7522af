-- The period snapshot of a weekly or monthly report, gathered in one place: submitted daily
-- logs, issues and RFIs of the period, read with the caller's rights (security invoker, so a
-- snapshot holds nothing its writer could not read). Timestamps count by their local date in
-- the given zone; `p_today` is the caller's local date for the overdue test.
create or replace function public.report_period_snapshot(
  p_project uuid, p_start date, p_end date, p_today date, p_zone text default 'Asia/Seoul'
) returns jsonb
language plpgsql stable set search_path = public, pg_temp as $$
declare
  v_logs jsonb;
  v_issues jsonb;
  v_rfis jsonb;
begin
  if p_start is null or p_end is null or p_start > p_end then
    raise exception 'the period needs a start on or before its end' using errcode = '22023';
  end if;

  with days as (
    select l.id, l.log_date, l.weather, left(coalesce(l.body ->> 'workToday', ''), 120) as work_today,
           coalesce((select sum(case when jsonb_typeof(w -> 'count') = 'number' then (w ->> 'count')::numeric else 0 end)
                       from jsonb_array_elements(case when jsonb_typeof(l.body -> 'workforce') = 'array' then l.body -> 'workforce' else '[]'::jsonb end) w), 0) as workforce
      from public.daily_logs l
     where l.project_id = p_project and l.status = 'submitted' and l.log_date between p_start and p_end
  )
  select jsonb_build_object(
           'count', count(*),
           'workforceTotal', coalesce(sum(workforce), 0),
           'days', coalesce(jsonb_agg(jsonb_build_object('date', log_date, 'weather', weather, 'workforce', workforce, 'workToday', work_today) order by log_date), '[]'::jsonb),
           'evidence', coalesce(jsonb_agg(id order by log_date), '[]'::jsonb))
    into v_logs from days;

  -- Issues keep no closing time: the newest step to "closed" is when one was closed.
  with rows as (
    select i.id, i.number, i.title, i.priority, i.due_date, i.status,
           (i.created_at at time zone p_zone)::date between p_start and p_end as is_new,
           i.status = 'closed' and (
             select (a.created_at at time zone p_zone)::date from public.issue_activity a
              where a.issue_id = i.id and a.to_val = 'closed' order by a.created_at desc limit 1
           ) between p_start and p_end as is_closed
      from public.issues i where i.project_id = p_project
  )
  select jsonb_build_object(
           'newCount', count(*) filter (where is_new),
           'closedCount', count(*) filter (where is_closed),
           'openCount', count(*) filter (where status <> 'closed'),
           'highlights', coalesce((
             select jsonb_agg(jsonb_build_object('number', h.number, 'title', h.title, 'priority', h.priority, 'due', h.due_date))
               from (select * from rows r where r.status <> 'closed'
                      order by case r.priority when 'urgent' then 0 when 'high' then 1 when 'normal' then 2 when 'low' then 3 else 4 end,
                               r.due_date nulls last, r.number
                      limit 5) h), '[]'::jsonb),
           'evidence', coalesce(jsonb_agg(id order by number) filter (where is_new or is_closed or status <> 'closed'), '[]'::jsonb))
    into v_issues from rows;

  with rows as (
    select r.id, r.number, r.subject, r.due_date, r.status,
           (r.created_at at time zone p_zone)::date between p_start and p_end as is_new,
           coalesce((r.answered_at at time zone p_zone)::date between p_start and p_end, false) as is_answered,
           r.status in ('open', 'inReview') as is_open
      from public.rfis r where r.project_id = p_project and r.status not in ('draft', 'void')
  )
  select jsonb_build_object(
           'newCount', count(*) filter (where is_new),
           'answeredCount', count(*) filter (where is_answered),
           'openCount', count(*) filter (where is_open),
           'overdue', coalesce((
             select jsonb_agg(jsonb_build_object('number', o.number, 'subject', o.subject, 'due', o.due_date))
               from (select * from rows x where x.is_open and x.due_date < p_today order by x.due_date, x.number limit 5) o), '[]'::jsonb),
           'evidence', coalesce(jsonb_agg(id order by number) filter (where is_new or is_answered or is_open), '[]'::jsonb))
    into v_rfis from rows;

  return jsonb_build_object(
    'version', 1,
    'generated_at', to_char(now() at time zone 'utc', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
    'dailyLogs', v_logs,
    'issues', v_issues,
    'rfis', v_rfis,
    -- Meetings join when their tables exist.
    'meetings', jsonb_build_object('count', 0, 'list', '[]'::jsonb, 'decisions', '[]'::jsonb, 'evidence', '[]'::jsonb));
end $$;

revoke execute on function public.report_period_snapshot(uuid, date, date, date, text) from public, anon;
grant execute on function public.report_period_snapshot(uuid, date, date, date, text) to authenticated, service_role;
