-- Scheduled drafts: on Mondays each enabled weekly schedule gets a draft of last week, on the
-- 1st each monthly one a draft of last month (days in Seoul). Each draft is gathered and stored
-- as the schedule's creator, so it holds nothing they could not read and is refused when they
-- may no longer write reports. A draft is made once per schedule and period, however many
-- servers or runs ask.

create unique index if not exists project_reports_scheduled_once
  on public.project_reports (project_id, report_type, period_start) where (data ->> 'scheduled') = 'true';

create or replace function public.run_report_schedules(p_today date) returns integer
language plpgsql set search_path = public, pg_temp as $$
declare
  v_schedule record;
  v_start date;
  v_end date;
  v_title text;
  v_rows integer;
  v_made integer := 0;
begin
  if not pg_try_advisory_xact_lock(hashtext('public.run_report_schedules')) then
    return 0;
  end if;
  for v_schedule in
    select s.project_id, s.cadence, s.created_by from public.report_schedules s
     where s.enabled and s.created_by is not null order by s.project_id, s.cadence
  loop
    if v_schedule.cadence = 'weekly' then
      continue when extract(isodow from p_today) <> 1;
      v_start := p_today - 7;
      v_title := format('주간 공사 보고서 (%s ~ %s)', v_start, p_today - 1);
    else
      continue when extract(day from p_today) <> 1;
      v_start := (p_today - interval '1 month')::date;
      v_title := format('월간 공사 보고서 (%s)', to_char(v_start, 'YYYY-MM'));
    end if;
    v_end := p_today - 1;
    continue when exists (select 1 from public.project_reports r
                           where r.project_id = v_schedule.project_id and r.report_type = v_schedule.cadence
                             and r.period_start = v_start and (r.data ->> 'scheduled') = 'true');
    begin
      perform set_config('request.jwt.claims', jsonb_build_object('sub', v_schedule.created_by, 'role', 'authenticated')::text, true),
              set_config('request.jwt.claim.sub', v_schedule.created_by::text, true),
              set_config('request.jwt.claim.role', 'authenticated', true);
      execute 'set local role authenticated';
      insert into public.project_reports (project_id, report_type, title, period_start, period_end, data)
      values (v_schedule.project_id, v_schedule.cadence, v_title, v_start, v_end,
              public.report_period_snapshot(v_schedule.project_id, v_start, v_end, p_today, 'Asia/Seoul') || '{"scheduled": true}'::jsonb)
      on conflict do nothing;
      get diagnostics v_rows = row_count;
      v_made := v_made + v_rows;
      execute 'reset role';
    exception when insufficient_privilege or check_violation then
      -- The creator may no longer write this project's reports: no draft.
      execute 'reset role';
    end;
  end loop;
  perform set_config('request.jwt.claims', '', true), set_config('request.jwt.claim.sub', '', true), set_config('request.jwt.claim.role', '', true);
  return v_made;
end $$;

revoke execute on function public.run_report_schedules(date) from public, anon, authenticated;
