-- What a member must do about delivered notices: actions for "action_required" recipients,
-- approval requests to the owner while a plan is in review, escalations to the owner when a
-- required acknowledgement runs over. Only triggers and procedures write these rows; the
-- inbox reads them with the plan recipients still waiting for an answer.

alter table public.workflow_transitions drop constraint if exists workflow_transitions_family_check;
alter table public.workflow_transitions add constraint workflow_transitions_family_check
  check (family in ('issue', 'rfi', 'submittal', 'changeOrder', 'rfq', 'action'));

insert into public.workflow_transitions (family, from_status, to_status, activity_kind, via) values
  ('action', 'proposed', 'assigned', 'status', null),
  ('action', 'assigned', 'accepted', 'status', null),
  ('action', 'accepted', 'in_progress', 'status', null),
  ('action', 'in_progress', 'blocked', 'status', null),
  ('action', 'blocked', 'in_progress', 'status', null),
  ('action', 'in_progress', 'completed', 'status', null),
  ('action', 'proposed', 'cancelled', 'status', null),
  ('action', 'assigned', 'cancelled', 'status', null),
  ('action', 'accepted', 'cancelled', 'status', null),
  ('action', 'in_progress', 'cancelled', 'status', null),
  ('action', 'blocked', 'cancelled', 'status', null)
on conflict (family, from_status, to_status) do update
  set activity_kind = excluded.activity_kind, via = excluded.via;

create table if not exists public.project_actions (
  action_id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  plan_recipient_id uuid unique references public.notification_plan_recipients (plan_recipient_id) on delete set null,
  title text not null check (btrim(title) <> '' and char_length(title) <= 300),
  detail text not null default '' check (char_length(detail) <= 5000),
  assignee_id uuid references auth.users (id) on delete set null,
  created_by uuid references auth.users (id) on delete set null,
  status text not null default 'assigned'
    check (status in ('proposed', 'assigned', 'accepted', 'in_progress', 'blocked', 'completed', 'cancelled')),
  revision integer not null default 1,
  due_at timestamptz,
  evidence_refs jsonb not null default '[]' check (jsonb_typeof(evidence_refs) = 'array'),
  waiver_decision_id uuid references public.project_decisions (id) on delete set null,
  blocked_reason text check (char_length(blocked_reason) <= 2000),
  created_at timestamptz not null default clock_timestamp(),
  updated_at timestamptz not null default clock_timestamp()
);
create index if not exists project_actions_assignee on public.project_actions (assignee_id, status);
create index if not exists project_actions_creator on public.project_actions (created_by, status);

create table if not exists public.approval_requests (
  approval_request_id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  plan_id uuid not null references public.notification_plans (plan_id) on delete cascade,
  approver_id uuid not null references auth.users (id) on delete cascade,
  requested_by uuid references auth.users (id) on delete set null,
  status text not null default 'pending' check (status in ('pending', 'approved', 'withdrawn')),
  created_at timestamptz not null default clock_timestamp(),
  decided_at timestamptz
);
create unique index if not exists approval_requests_one_pending on public.approval_requests (plan_id) where status = 'pending';
create index if not exists approval_requests_approver on public.approval_requests (approver_id, status);

create table if not exists public.escalations (
  escalation_id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  plan_recipient_id uuid not null unique references public.notification_plan_recipients (plan_recipient_id) on delete cascade,
  escalated_to uuid not null references auth.users (id) on delete cascade,
  recipient_user_id uuid not null references auth.users (id) on delete cascade,
  due_at timestamptz not null,
  status text not null default 'open' check (status in ('open', 'resolved')),
  fired_at timestamptz not null default clock_timestamp(),
  resolved_at timestamptz
);
create index if not exists escalations_target on public.escalations (escalated_to, status);

-- A recipient has answered once anything beyond a view is recorded.
create or replace function public.plan_recipient_answered(p_plan_recipient_id uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from public.notification_acknowledgements a
                  where a.plan_recipient_id = p_plan_recipient_id and a.kind <> 'viewed')
$$;

-- A delivered notice that asks for action becomes the recipient's action.
create or replace function public.delivery_action() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_recipient public.notification_plan_recipients;
  v_plan public.notification_plans;
  v_action uuid;
begin
  select * into v_recipient from public.notification_plan_recipients x where x.plan_recipient_id = new.plan_recipient_id;
  if v_recipient.obligation <> 'action_required' then
    return new;
  end if;
  select * into v_plan from public.notification_plans p where p.plan_id = new.plan_id;
  insert into public.project_actions (project_id, plan_recipient_id, title, detail, assignee_id, created_by, due_at)
  values (new.project_id, new.plan_recipient_id, v_plan.subject, v_plan.body, v_recipient.recipient_user_id,
          coalesce(auth.uid(), v_plan.approved_by, v_plan.created_by), v_recipient.ack_due_at)
  on conflict (plan_recipient_id) do nothing
  returning action_id into v_action;
  if v_action is not null then
    perform public.record_project_event(new.project_id, 'action.assigned', v_action, '[]',
      jsonb_build_object('to', 'assigned', 'plan_id', new.plan_id, 'assignee_id', v_recipient.recipient_user_id,
                         'title', v_plan.subject));
  end if;
  return new;
end $$;

drop trigger if exists notification_deliveries_action on public.notification_deliveries;
create trigger notification_deliveries_action after insert on public.notification_deliveries
  for each row execute function public.delivery_action();

-- A plan entering review asks the project's owner; leaving review settles the open request.
create or replace function public.plan_review_requests() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if new.status = old.status then
    return new;
  end if;
  if old.status = 'in_review' then
    update public.approval_requests r
       set status = case when new.status = 'approved' then 'approved' else 'withdrawn' end, decided_at = now()
     where r.plan_id = new.plan_id and r.status = 'pending';
  end if;
  if new.status = 'in_review' then
    insert into public.approval_requests (project_id, plan_id, approver_id, requested_by)
    select new.project_id, new.plan_id, p.owner_id, coalesce(auth.uid(), new.submitted_by)
      from public.projects p where p.id = new.project_id and p.owner_id is not null
    on conflict do nothing;
  end if;
  return new;
end $$;

drop trigger if exists notification_plans_review_requests on public.notification_plans;
create trigger notification_plans_review_requests after update of status on public.notification_plans
  for each row execute function public.plan_review_requests();

-- An answer settles the recipient's escalation.
create or replace function public.acknowledgement_settles_escalation() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if new.kind <> 'viewed' then
    update public.escalations e set status = 'resolved', resolved_at = now()
     where e.plan_recipient_id = new.plan_recipient_id and e.status = 'open';
  end if;
  return new;
end $$;

drop trigger if exists notification_acknowledgements_escalation on public.notification_acknowledgements;
create trigger notification_acknowledgements_escalation after insert on public.notification_acknowledgements
  for each row execute function public.acknowledgement_settles_escalation();

-- The hourly job: every delivered required acknowledgement past its due time and still
-- unanswered is escalated to the project's owner, once.
create or replace function public.fire_ack_escalations() returns integer
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_count integer := 0;
  r record;
begin
  for r in
    insert into public.escalations (project_id, plan_recipient_id, escalated_to, recipient_user_id, due_at)
    select x.project_id, x.plan_recipient_id, p.owner_id, x.recipient_user_id, x.ack_due_at
      from public.notification_plan_recipients x
      join public.notification_deliveries d on d.plan_recipient_id = x.plan_recipient_id
      join public.projects p on p.id = x.project_id
     where x.obligation = 'required_ack' and x.recipient_status = 'included'
       and x.ack_due_at < now() and p.owner_id is not null
       and not public.plan_recipient_answered(x.plan_recipient_id)
    on conflict (plan_recipient_id) do nothing
    returning escalation_id, project_id, plan_recipient_id, recipient_user_id
  loop
    perform public.record_project_event(r.project_id, 'escalation.fired', r.escalation_id, '[]',
      jsonb_build_object('plan_recipient_id', r.plan_recipient_id, 'recipient_user_id', r.recipient_user_id), 'agent');
    v_count := v_count + 1;
  end loop;
  return v_count;
end $$;

-- The caller's own items; a recipient's notice may sit in both awaiting_ack and overdue.
create or replace function public.query_action_inbox(p_category text default null, p_limit integer default 200)
returns table (category text, item_type text, item_id uuid, project_id uuid, title text, detail text, status text,
               due_at timestamptz, occurred_at timestamptz, metadata jsonb)
language plpgsql stable security definer set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_me uuid := auth.uid();
begin
  if p_category is not null and p_category not in ('awaiting_ack', 'my_actions', 'waiting_on_others', 'overdue') then
    raise exception 'unknown inbox category' using errcode = '22023';
  end if;
  return query
  with waiting_acks as (
    select x.plan_recipient_id, x.project_id, p.subject, p.body, d.status as delivery_status, x.ack_due_at, d.sent_at,
           jsonb_build_object('plan_id', p.plan_id, 'plan_number', p.plan_number, 'obligation', x.obligation,
                              'sheet_id', c.to_sheet_id, 'recipient_user_id', x.recipient_user_id) as metadata
      from public.notification_plan_recipients x
      join public.notification_deliveries d on d.plan_recipient_id = x.plan_recipient_id
      join public.notification_plans p on p.plan_id = x.plan_id
      join public.changes c on c.change_id = p.source_change_id
     where v_me in (x.recipient_user_id, x.ack_delegate_user_id) and x.obligation = 'required_ack'
       and x.recipient_status = 'included' and not public.plan_recipient_answered(x.plan_recipient_id)
  ),
  open_actions as (
    select a.*, jsonb_build_object('revision', a.revision, 'assignee_id', a.assignee_id, 'created_by', a.created_by,
                                   'plan_recipient_id', a.plan_recipient_id, 'blocked_reason', a.blocked_reason) as metadata
      from public.project_actions a
     where a.status not in ('completed', 'cancelled') and v_me in (a.assignee_id, a.created_by)
  ),
  pending_approvals as (
    select r.approval_request_id, r.project_id, r.approver_id, r.requested_by, r.created_at, p.subject, p.body,
           jsonb_build_object('plan_id', p.plan_id, 'plan_number', p.plan_number, 'approver_id', r.approver_id,
                              'requested_by', r.requested_by) as metadata
      from public.approval_requests r
      join public.notification_plans p on p.plan_id = r.plan_id
     where r.status = 'pending' and p.status = 'in_review' and v_me in (r.approver_id, r.requested_by)
  ),
  items as (
    select 'awaiting_ack'::text as category, 'notification_recipient'::text as item_type, w.plan_recipient_id as item_id,
           w.project_id, w.subject as title, w.body as detail, w.delivery_status as status, w.ack_due_at as due_at,
           w.sent_at as occurred_at, w.metadata
      from waiting_acks w
    union all
    select 'overdue', 'notification_recipient', w.plan_recipient_id, w.project_id, w.subject, w.body, w.delivery_status,
           w.ack_due_at, w.sent_at, w.metadata
      from waiting_acks w where w.ack_due_at < now()
    union all
    select case when a.assignee_id = v_me then 'my_actions' else 'waiting_on_others' end, 'action', a.action_id,
           a.project_id, a.title, a.detail, a.status, a.due_at, a.updated_at, a.metadata
      from open_actions a
    union all
    select 'overdue', 'action', a.action_id, a.project_id, a.title, a.detail, a.status, a.due_at, a.updated_at, a.metadata
      from open_actions a where a.assignee_id = v_me and a.due_at < now()
    union all
    select case when r.approver_id = v_me then 'my_actions' else 'waiting_on_others' end, 'approval_request',
           r.approval_request_id, r.project_id, r.subject, r.body, 'pending', null::timestamptz, r.created_at, r.metadata
      from pending_approvals r
    union all
    select 'my_actions', 'escalation', e.escalation_id, e.project_id, p.subject, p.body, e.status, e.due_at, e.fired_at,
           jsonb_build_object('plan_id', p.plan_id, 'plan_recipient_id', e.plan_recipient_id,
                              'recipient_user_id', e.recipient_user_id)
      from public.escalations e
      join public.notification_plan_recipients x on x.plan_recipient_id = e.plan_recipient_id
      join public.notification_plans p on p.plan_id = x.plan_id
     where e.escalated_to = v_me and e.status = 'open'
  )
  select i.category, i.item_type, i.item_id, i.project_id, i.title, i.detail, i.status, i.due_at, i.occurred_at, i.metadata
    from items i
   where (p_category is null or i.category = p_category) and public.is_active_project_member(i.project_id, v_me)
   order by i.occurred_at desc, i.item_id
   limit greatest(1, least(coalesce(p_limit, 200), 200));
end $$;

-- One step of an action by the machine of the "action" family: the assignee works it, its
-- creator or the owner assigns or cancels it. Completing needs evidence or a recorded waiver.
create or replace function public.transition_action(
  p_action_id uuid, p_status text, p_evidence_refs jsonb default null, p_waiver_decision_id uuid default null,
  p_blocked_reason text default null
) returns table (action_id uuid, status text, revision integer, updated_at text)
language plpgsql volatile security definer set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_action public.project_actions;
  v_from text;
  v_manager boolean;
begin
  select * into v_action from public.project_actions a where a.action_id = p_action_id for update;
  if not found or auth.uid() is null or not public.is_active_project_member(v_action.project_id, auth.uid())
     or not (auth.uid() in (v_action.assignee_id, v_action.created_by) or public.project_role(v_action.project_id) = 'owner') then
    raise exception 'action not found' using errcode = 'P0002';
  end if;
  v_manager := auth.uid() = v_action.created_by or public.project_role(v_action.project_id) = 'owner';
  perform public.check_workflow_transition('action', v_action.status, p_status, null,
    case when p_status in ('assigned', 'cancelled') then v_manager else auth.uid() = v_action.assignee_id end);
  if p_status = 'completed' then
    if p_evidence_refs is not null and jsonb_typeof(p_evidence_refs) <> 'array' then
      raise exception 'evidence must be a list' using errcode = '22023';
    end if;
    if coalesce(jsonb_array_length(p_evidence_refs), 0) = 0
       and not exists (select 1 from public.project_decisions d
                        where d.id = p_waiver_decision_id and d.project_id = v_action.project_id) then
      raise exception '완료하려면 증빙 또는 면제 결정이 필요합니다' using errcode = '22023';
    end if;
  end if;
  if p_status = 'blocked' and coalesce(btrim(p_blocked_reason), '') = '' then
    raise exception '보류 사유가 필요합니다' using errcode = '22023';
  end if;
  v_from := v_action.status;
  update public.project_actions a set
    status = p_status,
    revision = a.revision + 1,
    evidence_refs = case when p_status = 'completed' then coalesce(p_evidence_refs, '[]') else a.evidence_refs end,
    waiver_decision_id = case when p_status = 'completed' then p_waiver_decision_id else a.waiver_decision_id end,
    blocked_reason = case when p_status = 'blocked' then btrim(p_blocked_reason) else null end,
    updated_at = clock_timestamp()
   where a.action_id = p_action_id returning * into v_action;
  perform public.record_project_event(v_action.project_id, 'action.' || p_status, p_action_id, v_action.evidence_refs,
    jsonb_build_object('from', v_from, 'to', p_status, 'revision', v_action.revision, 'title', v_action.title));
  return query select v_action.action_id, v_action.status, v_action.revision, v_action.updated_at::text;
end $$;

-- The approver named on a pending request approves the plan it stands for.
create or replace function public.approve_approval_request(p_approval_request_id uuid) returns uuid
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_request public.approval_requests;
  v_plan public.notification_plans;
begin
  select * into v_request from public.approval_requests r where r.approval_request_id = p_approval_request_id for update;
  if not found or auth.uid() is distinct from v_request.approver_id then
    raise exception 'approval request not found' using errcode = 'P0002';
  end if;
  if v_request.status <> 'pending' then
    raise exception 'the approval request is %', v_request.status using errcode = '22023';
  end if;
  select * into v_plan from public.notification_plans p where p.plan_id = v_request.plan_id;
  perform public.approve_notification_plan(v_plan.plan_id, v_plan.updated_at::text);
  perform public.record_project_event(v_request.project_id, 'approval.granted', p_approval_request_id, '[]',
    jsonb_build_object('plan_id', v_plan.plan_id, 'plan_number', v_plan.plan_number, 'title', v_plan.subject));
  return p_approval_request_id;
end $$;

alter table public.project_actions enable row level security;
alter table public.approval_requests enable row level security;
alter table public.escalations enable row level security;

drop policy if exists project_actions_read on public.project_actions;
create policy project_actions_read on public.project_actions for select to authenticated
  using (public.is_active_project_member(project_id, auth.uid())
         and (auth.uid() in (assignee_id, created_by) or public.project_role(project_id) = 'owner'));
drop policy if exists approval_requests_read on public.approval_requests;
create policy approval_requests_read on public.approval_requests for select to authenticated
  using (public.is_active_project_member(project_id, auth.uid()) and auth.uid() in (approver_id, requested_by));
drop policy if exists escalations_read on public.escalations;
create policy escalations_read on public.escalations for select to authenticated
  using (public.is_active_project_member(project_id, auth.uid()) and auth.uid() in (escalated_to, recipient_user_id));

revoke all on public.project_actions, public.approval_requests, public.escalations from public, anon, authenticated;
grant select on public.project_actions, public.approval_requests, public.escalations to authenticated;
grant all on public.project_actions, public.approval_requests, public.escalations to service_role;

revoke execute on function public.plan_recipient_answered(uuid), public.delivery_action(), public.plan_review_requests(),
  public.acknowledgement_settles_escalation(), public.fire_ack_escalations()
  from public, anon, authenticated;
grant execute on function public.fire_ack_escalations() to service_role;
revoke execute on function public.query_action_inbox(text, integer), public.transition_action(uuid, text, jsonb, uuid, text),
  public.approve_approval_request(uuid) from public, anon;
grant execute on function public.query_action_inbox(text, integer), public.transition_action(uuid, text, jsonb, uuid, text),
  public.approve_approval_request(uuid) to authenticated, service_role;
