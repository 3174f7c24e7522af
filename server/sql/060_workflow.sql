-- The status machines of issues, RFIs, submittals and change orders, held once for every
-- procedure that moves a record, and the per-project record numbers of those families.
-- web/workflows/status/transitions.cases.json lists the same steps for the tests of both.

create table if not exists public.workflow_transitions (
  family text not null check (family in ('issue', 'rfi', 'submittal', 'changeOrder')),
  from_status text not null,
  to_status text not null,
  -- The kind of the activity row a procedure logs for this step.
  activity_kind text not null,
  -- A step only this procedure may take (an answer, a compiled review, a resubmission,
  -- an approval); a plain status change is refused it.
  via text,
  primary key (family, from_status, to_status)
);

insert into public.workflow_transitions (family, from_status, to_status, activity_kind, via) values
  ('issue', 'open', 'inProgress', 'status', null),
  ('issue', 'inProgress', 'ready', 'status', null),
  ('issue', 'ready', 'closed', 'status', null),
  ('issue', 'ready', 'inProgress', 'status', null),
  ('issue', 'ready', 'open', 'recheckFail', null),
  ('issue', 'closed', 'open', 'reopened', null),
  ('rfi', 'draft', 'open', 'status', null),
  ('rfi', 'open', 'inReview', 'status', null),
  ('rfi', 'open', 'void', 'voided', null),
  ('rfi', 'inReview', 'open', 'status', null),
  ('rfi', 'inReview', 'void', 'voided', null),
  ('rfi', 'answered', 'closed', 'status', null),
  ('rfi', 'answered', 'open', 'reopened', null),
  ('rfi', 'closed', 'open', 'reopened', null),
  ('rfi', 'open', 'answered', 'answered', 'answer_rfi'),
  ('rfi', 'inReview', 'answered', 'answered', 'answer_rfi'),
  ('submittal', 'draft', 'open', 'status', null),
  ('submittal', 'open', 'inReview', 'status', null),
  ('submittal', 'open', 'void', 'voided', null),
  ('submittal', 'inReview', 'void', 'voided', null),
  ('submittal', 'revise', 'open', 'revised', 'resubmit_submittal'),
  ('submittal', 'approved', 'closed', 'status', null),
  ('submittal', 'approved', 'open', 'reopened', null),
  ('submittal', 'rejected', 'closed', 'status', null),
  ('submittal', 'inReview', 'approved', 'disposition', 'compile_submittal'),
  ('submittal', 'inReview', 'rejected', 'disposition', 'compile_submittal'),
  ('submittal', 'inReview', 'revise', 'disposition', 'compile_submittal'),
  ('changeOrder', 'draft', 'open', 'status', null),
  ('changeOrder', 'open', 'approved', 'status', 'approve_change_order'),
  ('changeOrder', 'open', 'rejected', 'status', null),
  ('changeOrder', 'approved', 'closed', 'status', null),
  ('changeOrder', 'rejected', 'open', 'status', null)
on conflict (family, from_status, to_status) do update
  set activity_kind = excluded.activity_kind, via = excluded.via;

alter table public.workflow_transitions enable row level security;
drop policy if exists workflow_transitions_read on public.workflow_transitions;
create policy workflow_transitions_read on public.workflow_transitions for select to authenticated using (true);
revoke all on public.workflow_transitions from public, anon, authenticated;
grant select on public.workflow_transitions to authenticated;

-- The one checker every status procedure calls with the record's locked status. It
-- answers the step's activity kind, or refuses in the texts the web client parses:
-- a lost race ("conflict…", 409), a step outside the machine (raw values), a step the
-- caller may not take (42501). p_via names the calling procedure for steps only it takes.
create or replace function public.check_workflow_transition(
  p_family text, p_current text, p_to text, p_expected text, p_allowed boolean, p_via text default null
) returns text
language plpgsql stable set search_path = public, pg_temp as $$
declare
  v_step public.workflow_transitions;
begin
  if p_expected is not null and p_expected is distinct from p_current then
    raise exception 'conflict: the status is now %', p_current using errcode = 'PT409';
  end if;
  select * into v_step from public.workflow_transitions t
    where t.family = p_family and t.from_status = p_current and t.to_status = p_to;
  if not found or v_step.via is distinct from p_via then
    raise exception '허용되지 않은 상태 전이입니다 (% → %)', p_current, p_to using errcode = '22023';
  end if;
  if not coalesce(p_allowed, false) then
    raise exception '이 상태 전이 권한이 없습니다' using errcode = '42501';
  end if;
  return v_step.activity_kind;
end
$$;

-- Record numbers per project and family, handed out under the counter row's lock so
-- parallel creates never share or skip a number.
create table if not exists public.record_counters (
  project_id uuid not null references public.projects (id) on delete cascade,
  kind text not null check (kind in ('issue', 'rfi', 'submittal', 'changeOrder')),
  last_number integer not null,
  primary key (project_id, kind)
);
alter table public.record_counters enable row level security;
revoke all on public.record_counters from public, anon, authenticated;

create or replace function public.next_record_number(p_project uuid, p_kind text) returns integer
language sql volatile security definer set search_path = public, pg_temp as $$
  insert into public.record_counters as c (project_id, kind, last_number) values (p_project, p_kind, 1)
  on conflict (project_id, kind) do update set last_number = c.last_number + 1
  returning c.last_number
$$;

revoke execute on function public.check_workflow_transition(text, text, text, text, boolean, text) from public, anon;
grant execute on function public.check_workflow_transition(text, text, text, text, boolean, text)
  to authenticated, service_role;
-- Only the creating procedures number records; a caller must not burn another project's numbers.
revoke execute on function public.next_record_number(uuid, text) from public, anon, authenticated;
grant execute on function public.next_record_number(uuid, text) to service_role;
