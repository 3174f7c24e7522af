-- What a Change may touch (impacts), who should hear of it (stakeholder links), and the
-- notification plans that tell them: drafted, reviewed, approved and delivered in the app,
-- with every delivery and acknowledgement kept. Only procedures write these tables.

create table if not exists public.impacts (
  impact_id uuid primary key default gen_random_uuid(),
  change_id uuid not null references public.changes (change_id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  target_type text not null check (target_type in ('markup', 'rfi', 'issue', 'submittal', 'rfq', 'takeoff_snapshot')),
  target_id uuid not null,
  status text not null default 'proposed' check (status in ('proposed', 'confirmed', 'dismissed', 'resolved')),
  basis text not null check (basis in ('direct_link', 'spatial_overlap', 'dependency', 'rule', 'human')),
  priority integer not null default 100,
  evidence jsonb not null default '{}' check (jsonb_typeof(evidence) in ('object', 'array')),
  decided_by uuid references auth.users (id) on delete set null,
  decided_at timestamptz,
  created_at timestamptz not null default clock_timestamp(),
  updated_at timestamptz not null default clock_timestamp(),
  unique (change_id, target_type, target_id)
);
create index if not exists impacts_project on public.impacts (project_id);

create table if not exists public.change_stakeholder_links (
  stakeholder_link_id uuid primary key default gen_random_uuid(),
  change_id uuid not null references public.changes (change_id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  principal_id uuid not null references auth.users (id) on delete cascade,
  project_role text not null check (project_role in ('owner', 'editor', 'reviewer', 'viewer')),
  reason_codes text[] not null check (cardinality(reason_codes) > 0),
  obligation text not null check (obligation in ('required_ack', 'action_required', 'reference')),
  status text not null default 'suggested' check (status in ('suggested', 'included')),
  created_at timestamptz not null default clock_timestamp(),
  unique (change_id, principal_id)
);
create index if not exists change_stakeholder_links_project on public.change_stakeholder_links (project_id);

create table if not exists public.notification_plans (
  plan_id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  source_change_id uuid not null references public.changes (change_id) on delete cascade,
  source_revision text not null,
  plan_number integer not null,
  status text not null default 'draft'
    check (status in ('draft', 'in_review', 'approved', 'sending', 'completed', 'cancelled', 'expired')),
  subject text not null check (btrim(subject) <> '' and char_length(subject) <= 200),
  body text not null check (btrim(body) <> '' and char_length(body) <= 5000),
  revision integer not null default 1,
  created_by uuid references auth.users (id) on delete set null,
  submitted_by uuid references auth.users (id) on delete set null,
  submitted_at timestamptz,
  approved_by uuid references auth.users (id) on delete set null,
  approved_at timestamptz,
  approval_invalidated_at timestamptz,
  approval_invalidated_reason text,
  created_at timestamptz not null default clock_timestamp(),
  updated_at timestamptz not null default clock_timestamp(),
  unique (project_id, plan_number)
);
create index if not exists notification_plans_change on public.notification_plans (source_change_id, created_at);

create table if not exists public.notification_plan_recipients (
  plan_recipient_id uuid primary key default gen_random_uuid(),
  plan_id uuid not null references public.notification_plans (plan_id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  recipient_user_id uuid not null references auth.users (id) on delete cascade,
  source_stakeholder_link_id uuid references public.change_stakeholder_links (stakeholder_link_id) on delete set null,
  recipient_status text not null default 'included' check (recipient_status in ('included', 'excluded')),
  reason_codes text[] not null check (cardinality(reason_codes) > 0),
  reason_text text not null default '' check (char_length(reason_text) <= 1000),
  obligation text not null check (obligation in ('required_ack', 'action_required', 'reference')),
  permission_ceiling text not null check (permission_ceiling in ('owner', 'editor', 'reviewer', 'viewer')),
  ack_due_at timestamptz,
  ack_delegate_user_id uuid references auth.users (id) on delete set null,
  exclusion_reason text,
  created_at timestamptz not null default clock_timestamp(),
  updated_at timestamptz not null default clock_timestamp(),
  unique (plan_id, recipient_user_id)
);

create table if not exists public.notification_deliveries (
  delivery_id uuid primary key default gen_random_uuid(),
  plan_recipient_id uuid not null unique references public.notification_plan_recipients (plan_recipient_id) on delete cascade,
  plan_id uuid not null references public.notification_plans (plan_id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  status text not null default 'queued' check (status in ('queued', 'sent', 'delivered')),
  notification_id uuid,
  sent_at timestamptz,
  delivered_at timestamptz,
  created_at timestamptz not null default clock_timestamp()
);

create table if not exists public.notification_acknowledgements (
  acknowledgement_id uuid primary key default gen_random_uuid(),
  plan_recipient_id uuid not null references public.notification_plan_recipients (plan_recipient_id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  kind text not null check (kind in ('viewed', 'acknowledged', 'question', 'no_impact')),
  actor_user_id uuid references auth.users (id) on delete set null,
  recipient_user_id uuid not null references auth.users (id) on delete cascade,
  is_delegated boolean not null default false,
  note text check (char_length(note) <= 2000),
  idempotency_key text not null check (idempotency_key <> '' and char_length(idempotency_key) <= 200),
  created_at timestamptz not null default clock_timestamp(),
  unique (plan_recipient_id, idempotency_key)
);

-- Plans of a Change that have not gone out end as cancelled (the Change was rejected) or
-- expired (a newer version came first).
create or replace function public.end_undelivered_plans(p_change_id uuid, p_status text) returns void
language sql volatile security definer set search_path = public, pg_temp as $$
  update public.notification_plans p set status = p_status, updated_at = clock_timestamp()
   where p.source_change_id = p_change_id and p.status in ('draft', 'in_review', 'approved')
$$;

-- Markups of the new version whose outline meets a changed region of their page, in page
-- units (PDF points at scale 1, the same as the difference's raster at scale 1).
create or replace function public.markup_overlaps_scope(p_payload jsonb, p_page integer, p_scope jsonb) returns boolean
language sql immutable set search_path = public, pg_temp as $$
  with box as (
    select min((pt ->> 'x')::double precision) as x0, max((pt ->> 'x')::double precision) as x1,
           min((pt ->> 'y')::double precision) as y0, max((pt ->> 'y')::double precision) as y1
      from jsonb_array_elements(case when jsonb_typeof(p_payload #> '{geometry,points}') = 'array'
                                     then p_payload #> '{geometry,points}' else '[]' end) pt
     where jsonb_typeof(pt -> 'x') = 'number' and jsonb_typeof(pt -> 'y') = 'number'
  )
  select coalesce(bool_or(
      b.x0 <= (r -> 'changed_bounds' ->> 'x')::double precision + (r -> 'changed_bounds' ->> 'width')::double precision
      and b.x1 >= (r -> 'changed_bounds' ->> 'x')::double precision
      and b.y0 <= (r -> 'changed_bounds' ->> 'y')::double precision + (r -> 'changed_bounds' ->> 'height')::double precision
      and b.y1 >= (r -> 'changed_bounds' ->> 'y')::double precision), false)
    from box b, jsonb_array_elements(case when jsonb_typeof(p_scope -> 'pages') = 'array' then p_scope -> 'pages' else '[]' end) r
   where b.x0 is not null and (r ->> 'page_index')::integer = p_page
     and jsonb_typeof(r -> 'changed_bounds') = 'object'
$$;

create or replace function public.change_has_bounds(p_scope jsonb) returns boolean
language sql immutable as $$
  select coalesce(bool_or(jsonb_typeof(r -> 'changed_bounds') = 'object'), false)
    from jsonb_array_elements(case when jsonb_typeof(p_scope -> 'pages') = 'array' then p_scope -> 'pages' else '[]' end) r
$$;

-- Proposes the impacts of a Change and its stakeholders. Running it again adds only what is new.
create or replace function public.analyze_change_impacts_v1(p_change_id uuid)
returns table (impact_count integer, stakeholder_count integer)
language plpgsql volatile security definer set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_change public.changes := public.change_for_review(p_change_id, null);
  v_to public.sheets;
  v_chain uuid;
  v_scoped boolean := public.change_has_bounds(v_change.spatial_scope);
  v_added integer;
begin
  select * into v_to from public.sheets s where s.id = v_change.to_sheet_id;
  select s.id into v_chain from public.sheets s
   where s.project_id = v_to.project_id and s.sheet_no = v_to.sheet_no order by s.version_no limit 1;

  with found as (
    select 'markup' as target_type, m.id as target_id,
           case when v_scoped then 'spatial_overlap' else 'rule' end as basis,
           case when v_scoped then 20 else 60 end as priority,
           jsonb_build_object('rule', case when v_scoped then 'sheet_markup_spatial_overlap' else 'sheet_markup_unscoped' end,
                              'page_index', m.page_index) as evidence
      from public.markups m
     where m.sheet_id = v_to.id and m.deleted_at is null
       and (not v_scoped or public.markup_overlaps_scope(m.payload, m.page_index, v_change.spatial_scope))
    union all
    select 'issue', i.id, 'direct_link', 10, jsonb_build_object('rule', 'pinned_open_issue', 'page_index', i.page_index)
      from public.issues i where i.chain_id = v_chain and i.status <> 'closed'
    union all
    select 'rfi', r.id, 'direct_link', 10, jsonb_build_object('rule', 'pinned_open_rfi', 'page_index', r.page_index)
      from public.rfis r where r.chain_id = v_chain and r.status not in ('closed', 'void') and r.pin_x is not null
    union all
    select 'submittal', s.id, 'direct_link', 10, jsonb_build_object('rule', 'pinned_open_submittal', 'page_index', s.page_index)
      from public.submittal_items s
     where s.chain_id = v_chain and s.status not in ('approved', 'rejected', 'closed', 'void') and s.pin_x is not null
  )
  insert into public.impacts (change_id, project_id, target_type, target_id, basis, priority, evidence)
  select p_change_id, v_change.project_id, f.target_type, f.target_id, f.basis, f.priority, f.evidence from found f
  on conflict (change_id, target_type, target_id) do nothing;
  get diagnostics v_added = row_count;

  with people as (
    select m.author as principal_id, 'markup_author' as reason, 'required_ack' as obligation
      from public.impacts x join public.markups m on m.id = x.target_id
     where x.change_id = p_change_id and x.target_type = 'markup'
    union all
    select u, reason, 'action_required' from public.impacts x join public.issues i on i.id = x.target_id,
      lateral (values (i.assignee, 'issue_assignee'), (i.created_by, 'issue_author')) v(u, reason)
     where x.change_id = p_change_id and x.target_type = 'issue'
    union all
    select u, reason, 'action_required' from public.impacts x join public.rfis r on r.id = x.target_id,
      lateral (values (r.ball_in_court, 'rfi_ball_in_court'), (r.created_by, 'rfi_author')) v(u, reason)
     where x.change_id = p_change_id and x.target_type = 'rfi'
    union all
    select u, reason, 'action_required' from public.impacts x join public.submittal_items s on s.id = x.target_id,
      lateral (values (s.ball_in_court, 'submittal_ball_in_court'), (s.created_by, 'submittal_author')) v(u, reason)
     where x.change_id = p_change_id and x.target_type = 'submittal'
    union all
    select w.reviewer, 'submittal_reviewer', 'required_ack' from public.impacts x
      join public.submittal_reviews w on w.item_id = x.target_id
     where x.change_id = p_change_id and x.target_type = 'submittal'
    union all
    select p.owner_id, 'project_owner', 'reference' from public.projects p where p.id = v_change.project_id
    union all
    select m.user_id, 'project_editor', 'reference' from public.project_members m
     where m.project_id = v_change.project_id and m.status = 'active' and m.role = 'editor'
  ), ranked as (
    select pp.principal_id,
           array_agg(distinct pp.reason order by pp.reason) as reason_codes,
           (array_agg(pp.obligation order by case pp.obligation when 'action_required' then 0
                                                                when 'required_ack' then 1 else 2 end))[1] as obligation
      from people pp
     where pp.principal_id is not null and public.is_active_project_member(v_change.project_id, pp.principal_id)
     group by pp.principal_id
  )
  insert into public.change_stakeholder_links (change_id, project_id, principal_id, project_role, reason_codes, obligation)
  select p_change_id, v_change.project_id, r.principal_id, public.member_role(v_change.project_id, r.principal_id),
         r.reason_codes, r.obligation
    from ranked r
  on conflict (change_id, principal_id) do update
    set reason_codes = (select array_agg(distinct c order by c) from unnest(change_stakeholder_links.reason_codes || excluded.reason_codes) c);

  if v_added > 0 then
    perform public.record_project_event(v_change.project_id, 'impact.proposed', p_change_id, '[]',
      jsonb_build_object('added', v_added));
  end if;
  return query select (select count(*)::integer from public.impacts x where x.change_id = p_change_id),
                      (select count(*)::integer from public.change_stakeholder_links l where l.change_id = p_change_id);
end $$;

-- The role a user holds in a project: owner for its owner, else an active membership's.
create or replace function public.member_role(p_project uuid, p_user uuid) returns text
language sql stable security definer set search_path = public, pg_temp as $$
  select case when exists (select 1 from public.projects p where p.id = p_project and p.owner_id = p_user) then 'owner'
              else (select m.role from public.project_members m
                     where m.project_id = p_project and m.user_id = p_user and m.status = 'active') end
$$;

create or replace function public.resolve_change_recipients_v1(p_change_id uuid)
returns table (stakeholder_link_id uuid, principal_kind text, principal_id uuid, project_role text,
               permission_ceiling text, permission_allowed boolean, reason_codes text[], obligation text, status text)
language sql stable security definer set search_path = public, pg_temp as $$
  select l.stakeholder_link_id, 'principal', l.principal_id, l.project_role, l.project_role, true,
         l.reason_codes, l.obligation, l.status
    from public.change_stakeholder_links l
    join public.changes c on c.change_id = l.change_id
   where l.change_id = p_change_id and public.has_project_permission(c.project_id, 'view')
     and public.is_active_project_member(l.project_id, l.principal_id)
   order by l.created_at, l.stakeholder_link_id
$$;

create or replace function public.review_impact(p_impact_id uuid, p_expected_updated_at text, p_status text)
returns table (impact_id uuid, status text, decided_by uuid, decided_at text, updated_at text, event_id uuid)
language plpgsql volatile security definer set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_impact public.impacts;
  v_event uuid;
begin
  select * into v_impact from public.impacts x where x.impact_id = p_impact_id for update;
  if not found or not public.has_project_permission(v_impact.project_id, 'view') then
    raise exception 'impact not found' using errcode = 'P0002';
  end if;
  if not public.can_review_changes(v_impact.project_id) then
    raise exception 'owner 또는 editor만 판정할 수 있습니다' using errcode = '42501';
  end if;
  if v_impact.updated_at is distinct from p_expected_updated_at::timestamptz then
    raise exception 'STALE_IMPACT_REVIEW' using errcode = '40001';
  end if;
  if p_status is null or p_status not in ('confirmed', 'dismissed') then
    raise exception 'an impact is confirmed or dismissed' using errcode = '22023';
  end if;
  if v_impact.status <> 'proposed' then
    raise exception 'this impact was already decided' using errcode = '22023';
  end if;
  update public.impacts x set status = p_status, decided_by = auth.uid(), decided_at = now(), updated_at = clock_timestamp()
   where x.impact_id = p_impact_id returning * into v_impact;
  v_event := public.record_project_event(v_impact.project_id, 'impact.' || p_status, p_impact_id, '[]',
    jsonb_build_object('from', 'proposed', 'to', p_status, 'change_id', v_impact.change_id,
                       'target_type', v_impact.target_type, 'target_id', v_impact.target_id));
  return query select v_impact.impact_id, v_impact.status, v_impact.decided_by, v_impact.decided_at::text,
    v_impact.updated_at::text, v_event;
end $$;

-- The plan of an operation, locked, with the caller's rights, the expected state and the
-- optimistic check.
create or replace function public.plan_for_update(p_plan_id uuid, p_expected_updated_at text, p_statuses text[])
returns public.notification_plans
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_plan public.notification_plans;
begin
  select * into v_plan from public.notification_plans p where p.plan_id = p_plan_id for update;
  if not found or not public.has_project_permission(v_plan.project_id, 'view') then
    raise exception 'notification plan not found' using errcode = 'P0002';
  end if;
  if not public.can_review_changes(v_plan.project_id) then
    raise exception '알림 계획은 owner 또는 editor만 바꿀 수 있습니다' using errcode = '42501';
  end if;
  if v_plan.updated_at is distinct from p_expected_updated_at::timestamptz then
    raise exception 'STALE_NOTIFICATION_PLAN' using errcode = '40001';
  end if;
  if not (v_plan.status = any (p_statuses)) then
    raise exception 'the plan is %', v_plan.status using errcode = '22023';
  end if;
  return v_plan;
end $$;

-- An edit of an approved plan takes the approval back: it must be approved again.
create or replace function public.touch_edited_plan(p_plan public.notification_plans, p_reason text)
returns public.notification_plans
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_plan public.notification_plans;
begin
  update public.notification_plans p set
    revision = p.revision + 1,
    status = case when p.status = 'approved' then 'in_review' else p.status end,
    approved_by = case when p.status = 'approved' then null else p.approved_by end,
    approved_at = case when p.status = 'approved' then null else p.approved_at end,
    approval_invalidated_at = case when p.status = 'approved' then now() else p.approval_invalidated_at end,
    approval_invalidated_reason = case when p.status = 'approved' then p_reason else p.approval_invalidated_reason end,
    updated_at = clock_timestamp()
   where p.plan_id = p_plan.plan_id returning * into v_plan;
  return v_plan;
end $$;

create or replace function public.create_notification_plan(p_change_id uuid, p_subject text, p_body text) returns uuid
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_change public.changes := public.change_for_review(p_change_id, null);
  v_plan public.notification_plans;
begin
  if v_change.verification_status <> 'verified' then
    raise exception '검증된 Change만 알림 계획을 만들 수 있습니다' using errcode = '22023';
  end if;
  -- Plans are numbered per project; the lock keeps two drafts from taking one number.
  perform pg_advisory_xact_lock(hashtextextended('notification_plans/' || v_change.project_id::text, 0));
  insert into public.notification_plans (project_id, source_change_id, source_revision, plan_number, subject, body, created_by)
  values (v_change.project_id, p_change_id,
          'v' || (select s.version_no from public.sheets s where s.id = v_change.to_sheet_id),
          (select coalesce(max(p.plan_number), 0) + 1 from public.notification_plans p where p.project_id = v_change.project_id),
          btrim(p_subject), btrim(p_body), auth.uid())
  returning * into v_plan;
  insert into public.notification_plan_recipients (plan_id, project_id, recipient_user_id, source_stakeholder_link_id,
      reason_codes, obligation, permission_ceiling)
  select v_plan.plan_id, v_plan.project_id, l.principal_id, l.stakeholder_link_id, l.reason_codes, l.obligation, l.project_role
    from public.change_stakeholder_links l
   where l.change_id = p_change_id and public.is_active_project_member(l.project_id, l.principal_id);
  update public.change_stakeholder_links l set status = 'included' where l.change_id = p_change_id;
  perform public.record_project_event(v_plan.project_id, 'notification.plan_drafted', v_plan.plan_id, '[]',
    jsonb_build_object('to', 'draft', 'change_id', p_change_id, 'plan_number', v_plan.plan_number));
  return v_plan.plan_id;
end $$;

create or replace function public.plan_transition_answer(p_plan public.notification_plans)
returns table (plan_id uuid, status text, updated_at text)
language sql stable as $$
  select p_plan.plan_id, p_plan.status, p_plan.updated_at::text
$$;

create or replace function public.submit_notification_plan(p_plan_id uuid, p_expected_updated_at text)
returns table (plan_id uuid, status text, updated_at text)
language plpgsql volatile security definer set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_plan public.notification_plans := public.plan_for_update(p_plan_id, p_expected_updated_at, array['draft']);
begin
  update public.notification_plans p set status = 'in_review', submitted_by = auth.uid(), submitted_at = now(),
    updated_at = clock_timestamp() where p.plan_id = p_plan_id returning * into v_plan;
  perform public.record_project_event(v_plan.project_id, 'notification.plan_reviewed', p_plan_id, '[]',
    jsonb_build_object('from', 'draft', 'to', 'in_review'));
  return query select * from public.plan_transition_answer(v_plan);
end $$;

create or replace function public.approve_notification_plan(p_plan_id uuid, p_expected_updated_at text)
returns table (plan_id uuid, status text, updated_at text)
language plpgsql volatile security definer set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_plan public.notification_plans := public.plan_for_update(p_plan_id, p_expected_updated_at, array['in_review']);
begin
  update public.notification_plans p set status = 'approved', approved_by = auth.uid(), approved_at = now(),
    updated_at = clock_timestamp() where p.plan_id = p_plan_id returning * into v_plan;
  perform public.record_project_event(v_plan.project_id, 'notification.plan_approved', p_plan_id, '[]',
    jsonb_build_object('from', 'in_review', 'to', 'approved', 'revision', v_plan.revision));
  return query select * from public.plan_transition_answer(v_plan);
end $$;

-- In-app delivery: one delivery and one notification per included recipient who is still an
-- active member; a notice counts as delivered once its recipient opens it.
create or replace function public.execute_notification_plan(p_plan_id uuid, p_expected_updated_at text)
returns table (plan_id uuid, status text, updated_at text, delivery_count integer)
language plpgsql volatile security definer set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_plan public.notification_plans := public.plan_for_update(p_plan_id, p_expected_updated_at, array['approved']);
  v_change public.changes;
  v_count integer := 0;
  r public.notification_plan_recipients;
  v_key text;
  v_notification uuid;
begin
  select * into v_change from public.changes c where c.change_id = v_plan.source_change_id;
  if v_change.verification_status <> 'verified' then
    raise exception '검증된 Change의 계획만 전달할 수 있습니다' using errcode = '22023';
  end if;
  update public.notification_plans p set status = 'sending', updated_at = clock_timestamp() where p.plan_id = p_plan_id;
  for r in select * from public.notification_plan_recipients x
            where x.plan_id = p_plan_id and x.recipient_status = 'included'
              and public.is_active_project_member(x.project_id, x.recipient_user_id)
            order by x.created_at, x.plan_recipient_id
  loop
    v_key := 'plan_recipient:' || r.plan_recipient_id;
    perform public.notify(array[r.recipient_user_id], 'change_notification', v_plan.project_id, v_key,
      jsonb_build_object('plan_sheet_id', v_change.to_sheet_id, 'sheet_id', v_change.to_sheet_id,
                         'plan_recipient_id', r.plan_recipient_id,
                         'plan_subject', v_plan.subject, 'plan_body', v_plan.body),
      null);
    select n.id into v_notification from public.notifications n
     where n.user_id = r.recipient_user_id and n.dedupe_key = v_key;
    insert into public.notification_deliveries (plan_recipient_id, plan_id, project_id, status, notification_id, sent_at)
    values (r.plan_recipient_id, p_plan_id, v_plan.project_id, 'sent', v_notification, now())
    on conflict (plan_recipient_id) do nothing;
    perform public.record_project_event(v_plan.project_id, 'delivery.sent', r.plan_recipient_id, '[]',
      jsonb_build_object('to', 'sent', 'plan_id', p_plan_id, 'recipient_user_id', r.recipient_user_id));
    v_count := v_count + 1;
  end loop;
  update public.notification_plans p set status = 'completed', updated_at = clock_timestamp()
   where p.plan_id = p_plan_id returning * into v_plan;
  return query select v_plan.plan_id, v_plan.status, v_plan.updated_at::text, v_count;
end $$;

create or replace function public.update_notification_plan_content(
  p_plan_id uuid, p_expected_updated_at text, p_subject text, p_body text
) returns table (plan_id uuid, status text, updated_at text)
language plpgsql volatile security definer set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_plan public.notification_plans := public.plan_for_update(p_plan_id, p_expected_updated_at,
                                                              array['draft', 'in_review', 'approved']);
begin
  update public.notification_plans p set subject = btrim(p_subject), body = btrim(p_body) where p.plan_id = p_plan_id;
  v_plan := public.touch_edited_plan(v_plan, 'content_changed');
  perform public.record_project_event(v_plan.project_id, 'notification.plan_revised', p_plan_id, '[]',
    jsonb_build_object('to', v_plan.status, 'revision', v_plan.revision, 'what', 'content'));
  return query select * from public.plan_transition_answer(v_plan);
end $$;

create or replace function public.upsert_notification_plan_recipient(
  p_plan_id uuid, p_expected_updated_at text, p_recipient_user_id uuid, p_reason_codes text[],
  p_reason_text text, p_obligation text, p_ack_due_at timestamptz
) returns table (plan_recipient_id uuid, plan_status text, updated_at text)
language plpgsql volatile security definer set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_plan public.notification_plans := public.plan_for_update(p_plan_id, p_expected_updated_at,
                                                              array['draft', 'in_review', 'approved']);
  v_id uuid;
begin
  -- A hand-typed recipient must be someone the project already lets read the drawing.
  if p_recipient_user_id is null or not public.is_active_project_member(v_plan.project_id, p_recipient_user_id) then
    raise exception '프로젝트의 활성 멤버만 수신자로 넣을 수 있습니다' using errcode = '22023';
  end if;
  if p_reason_codes is null or cardinality(p_reason_codes) = 0
     or exists (select 1 from unnest(p_reason_codes) c where c is null or btrim(c) = '') then
    raise exception 'reason codes must be a non-empty list of texts' using errcode = '22023';
  end if;
  insert into public.notification_plan_recipients (plan_id, project_id, recipient_user_id, reason_codes, reason_text,
      obligation, permission_ceiling, ack_due_at)
  values (p_plan_id, v_plan.project_id, p_recipient_user_id, p_reason_codes, coalesce(btrim(p_reason_text), ''),
          coalesce(p_obligation, 'required_ack'), public.member_role(v_plan.project_id, p_recipient_user_id), p_ack_due_at)
  on conflict (plan_id, recipient_user_id) do update set
    reason_codes = excluded.reason_codes, reason_text = excluded.reason_text, obligation = excluded.obligation,
    ack_due_at = excluded.ack_due_at, recipient_status = 'included', exclusion_reason = null,
    updated_at = clock_timestamp()
  returning notification_plan_recipients.plan_recipient_id into v_id;
  v_plan := public.touch_edited_plan(v_plan, 'recipients_changed');
  perform public.record_project_event(v_plan.project_id, 'notification.plan_revised', p_plan_id, '[]',
    jsonb_build_object('to', v_plan.status, 'revision', v_plan.revision, 'what', 'recipient', 'recipient_user_id', p_recipient_user_id));
  return query select v_id, v_plan.status, v_plan.updated_at::text;
end $$;

create or replace function public.exclude_notification_plan_recipient(
  p_plan_recipient_id uuid, p_expected_plan_updated_at text, p_exclusion_reason text
) returns table (plan_recipient_id uuid, plan_status text, updated_at text)
language plpgsql volatile security definer set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_recipient public.notification_plan_recipients;
  v_plan public.notification_plans;
begin
  select * into v_recipient from public.notification_plan_recipients x where x.plan_recipient_id = p_plan_recipient_id;
  if not found then
    raise exception 'recipient not found' using errcode = 'P0002';
  end if;
  v_plan := public.plan_for_update(v_recipient.plan_id, p_expected_plan_updated_at, array['draft', 'in_review', 'approved']);
  update public.notification_plan_recipients x set recipient_status = 'excluded',
    exclusion_reason = nullif(btrim(p_exclusion_reason), ''), updated_at = clock_timestamp()
   where x.plan_recipient_id = p_plan_recipient_id;
  v_plan := public.touch_edited_plan(v_plan, 'recipients_changed');
  perform public.record_project_event(v_plan.project_id, 'notification.plan_revised', v_plan.plan_id, '[]',
    jsonb_build_object('to', v_plan.status, 'revision', v_plan.revision, 'what', 'exclusion',
                       'recipient_user_id', v_recipient.recipient_user_id));
  return query select p_plan_recipient_id, v_plan.status, v_plan.updated_at::text;
end $$;

-- The recipient (or the delegate the plan names) records a view or an answer; a repeated
-- key answers the first record's id. A recorded view is the delivery's confirmation.
create or replace function public.record_notification_acknowledgement(
  p_plan_recipient_id uuid, p_kind text, p_idempotency_key text, p_note text default null
) returns uuid
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_recipient public.notification_plan_recipients;
  v_id uuid;
begin
  select * into v_recipient from public.notification_plan_recipients x where x.plan_recipient_id = p_plan_recipient_id;
  if not found or auth.uid() is null
     or auth.uid() not in (v_recipient.recipient_user_id, coalesce(v_recipient.ack_delegate_user_id, v_recipient.recipient_user_id)) then
    raise exception 'notification not found' using errcode = 'P0002';
  end if;
  if p_kind is null or p_kind not in ('viewed', 'acknowledged', 'question', 'no_impact') then
    raise exception 'unknown acknowledgement kind' using errcode = '22023';
  end if;
  insert into public.notification_acknowledgements (plan_recipient_id, project_id, kind, actor_user_id,
      recipient_user_id, is_delegated, note, idempotency_key)
  values (p_plan_recipient_id, v_recipient.project_id, p_kind, auth.uid(), v_recipient.recipient_user_id,
          auth.uid() <> v_recipient.recipient_user_id, nullif(btrim(p_note), ''), p_idempotency_key)
  on conflict (plan_recipient_id, idempotency_key) do nothing
  returning acknowledgement_id into v_id;
  if v_id is null then
    select a.acknowledgement_id into v_id from public.notification_acknowledgements a
     where a.plan_recipient_id = p_plan_recipient_id and a.idempotency_key = p_idempotency_key;
    return v_id;
  end if;
  update public.notification_deliveries d set status = 'delivered', delivered_at = coalesce(d.delivered_at, now())
   where d.plan_recipient_id = p_plan_recipient_id and d.status <> 'delivered';
  perform public.record_project_event(v_recipient.project_id, 'acknowledgement.recorded', v_id, '[]',
    jsonb_build_object('kind', p_kind, 'plan_id', v_recipient.plan_id, 'plan_recipient_id', p_plan_recipient_id));
  return v_id;
end $$;

create or replace function public.query_notification_delivery_timeline(p_plan_id uuid)
returns table (plan_recipient_id uuid, recipient_user_id uuid, recipient_status text, reason_codes text[],
               reason_text text, obligation text, ack_due_at text, delivery_status text, sent_at text,
               delivered_at text, acknowledgements jsonb)
language sql stable security definer set search_path = public, pg_temp as $$
  select x.plan_recipient_id, x.recipient_user_id, x.recipient_status, x.reason_codes, x.reason_text, x.obligation,
         x.ack_due_at::text, d.status, d.sent_at::text, d.delivered_at::text,
         coalesce((select jsonb_agg(jsonb_build_object('acknowledgement_id', a.acknowledgement_id, 'kind', a.kind,
                     'actor_user_id', a.actor_user_id, 'recipient_user_id', a.recipient_user_id,
                     'is_delegated', a.is_delegated, 'note', a.note, 'created_at', a.created_at)
                     order by a.created_at, a.acknowledgement_id)
                     from public.notification_acknowledgements a where a.plan_recipient_id = x.plan_recipient_id), '[]')
    from public.notification_plan_recipients x
    join public.notification_plans p on p.plan_id = x.plan_id
    left join public.notification_deliveries d on d.plan_recipient_id = x.plan_recipient_id
   where x.plan_id = p_plan_id and public.has_project_permission(p.project_id, 'view')
   order by x.created_at, x.plan_recipient_id
$$;

do $$
declare
  v_table text;
begin
  foreach v_table in array array['impacts', 'change_stakeholder_links', 'notification_plans',
    'notification_plan_recipients', 'notification_deliveries', 'notification_acknowledgements']
  loop
    execute format('alter table public.%I enable row level security', v_table);
    execute format('drop policy if exists %I on public.%I', v_table || '_read', v_table);
    execute format('create policy %I on public.%I for select to authenticated using (public.has_project_permission(project_id, %L))',
                   v_table || '_read', v_table, 'view');
    execute format('revoke all on public.%I from anon, authenticated', v_table);
    execute format('grant select on public.%I to authenticated', v_table);
    execute format('grant all on public.%I to service_role', v_table);
  end loop;
end
$$;

revoke all on function public.end_undelivered_plans(uuid, text), public.plan_for_update(uuid, text, text[]),
  public.touch_edited_plan(public.notification_plans, text), public.member_role(uuid, uuid),
  public.plan_transition_answer(public.notification_plans)
  from public, anon, authenticated;
