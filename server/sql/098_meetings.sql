-- Meeting minutes, the proposals an analysis draws from them, the action items accepted from
-- those, and the project's decision ledger. A restricted meeting is read by its author, the
-- project's owner and the members granted access; proposals are written only with the
-- meeting's analysis status, by a procedure run as the caller.

create table if not exists public.meetings (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  title text not null check (char_length(btrim(title)) between 1 and 200),
  held_at date not null,
  meeting_type text check (char_length(meeting_type) <= 100),
  attendees text check (char_length(attendees) <= 2000),
  body text not null check (char_length(body) between 1 and 200000),
  created_by uuid references auth.users (id) on delete set null,
  visibility text not null default 'project' check (visibility in ('project', 'restricted')),
  analysis_status text not null default 'pending' check (analysis_status in ('pending', 'analyzed', 'failed')),
  created_at timestamptz not null default now()
);
create index if not exists meetings_project on public.meetings (project_id, held_at desc, created_at desc);

create table if not exists public.meeting_access (
  meeting_id uuid not null references public.meetings (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  added_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  primary key (meeting_id, user_id)
);

create table if not exists public.meeting_proposals (
  id uuid primary key default gen_random_uuid(),
  meeting_id uuid not null references public.meetings (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  kind text not null check (kind in ('decision', 'issue', 'rfi', 'task')),
  title text not null check (char_length(title) between 1 and 300),
  detail text check (char_length(detail) <= 4000),
  source_quote text check (char_length(source_quote) <= 2000),
  assignee_hint text check (char_length(assignee_hint) <= 200),
  due_hint date,
  sheet_hint text check (char_length(sheet_hint) <= 100),
  duplicate_hint jsonb check (duplicate_hint is null or jsonb_typeof(duplicate_hint) = 'object'),
  status text not null default 'proposed' check (status in ('proposed', 'accepted', 'dismissed')),
  created_object_kind text check (created_object_kind in ('decision', 'issue', 'rfi', 'task')),
  created_object_id uuid,
  resolved_by uuid references auth.users (id) on delete set null,
  resolved_at timestamptz,
  created_at timestamptz not null default now()
);
create index if not exists meeting_proposals_meeting on public.meeting_proposals (meeting_id, created_at);

create table if not exists public.meeting_tasks (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  meeting_id uuid references public.meetings (id) on delete set null,
  title text not null check (char_length(btrim(title)) between 1 and 300),
  detail text check (char_length(detail) <= 4000),
  source_quote text check (char_length(source_quote) <= 2000),
  assignee uuid references auth.users (id) on delete set null,
  assignee_hint text check (char_length(assignee_hint) <= 200),
  due_date date,
  status text not null default 'open' check (status in ('open', 'done')),
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index if not exists meeting_tasks_project on public.meeting_tasks (project_id, status, due_date);

create table if not exists public.project_decisions (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  title text not null check (char_length(btrim(title)) between 1 and 300),
  rationale text check (char_length(rationale) <= 10000),
  evidence_refs jsonb not null default '[]' check (jsonb_typeof(evidence_refs) = 'array'),
  idempotency_key text not null check (char_length(idempotency_key) between 1 and 400),
  decided_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  unique (project_id, idempotency_key)
);

-- Who reads a meeting: any active member, and for a restricted one its author, the owner or
-- a member granted access.
create or replace function public.meeting_readable_by(p_meeting uuid, p_user uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (
    select 1 from public.meetings m
     where m.id = p_meeting
       and public.is_active_project_member(m.project_id, p_user)
       and (m.visibility <> 'restricted' or m.created_by = p_user
            or exists (select 1 from public.projects p where p.id = m.project_id and p.owner_id = p_user)
            or exists (select 1 from public.meeting_access a where a.meeting_id = m.id and a.user_id = p_user)))
$$;

create or replace function public.can_read_meeting(p_meeting uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select auth.uid() is not null and public.meeting_readable_by(p_meeting, auth.uid())
$$;

-- A client writes a meeting's contents; its author and times are the server's, and its
-- analysis can only be marked failed (the analysis procedure marks it analysed).
create or replace function public.meetings_before_write() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if current_user not in ('authenticated', 'anon') then
    return new;
  end if;
  if tg_op = 'INSERT' then
    new.id := gen_random_uuid();
    new.title := btrim(new.title);
    new.created_by := auth.uid();
    new.created_at := now();
    new.analysis_status := 'pending';
  elsif new.analysis_status is distinct from old.analysis_status and new.analysis_status <> 'failed' then
    raise exception 'only the analysis sets a meeting analysed' using errcode = '42501';
  end if;
  return new;
end $$;
drop trigger if exists meetings_before_write on public.meetings;
create trigger meetings_before_write before insert or update on public.meetings
  for each row execute function public.meetings_before_write();

create or replace function public.meeting_access_before_insert() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_meeting public.meetings;
begin
  select * into v_meeting from public.meetings m where m.id = new.meeting_id;
  if not public.is_active_project_member(v_meeting.project_id, new.user_id) then
    raise exception 'only active members can be given access' using errcode = '22023';
  end if;
  new.added_by := coalesce(auth.uid(), new.added_by);
  new.created_at := now();
  return new;
end $$;
drop trigger if exists meeting_access_before_insert on public.meeting_access;
create trigger meeting_access_before_insert before insert on public.meeting_access
  for each row execute function public.meeting_access_before_insert();

-- A task takes its meeting's project; afterwards the column grants leave only its status.
create or replace function public.meeting_tasks_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  new.id := gen_random_uuid();
  new.created_at := now();
  new.created_by := coalesce(auth.uid(), new.created_by);
  new.status := 'open';
  if new.meeting_id is not null then
    new.project_id := (select m.project_id from public.meetings m where m.id = new.meeting_id);
  end if;
  return new;
end $$;
drop trigger if exists meeting_tasks_before_insert on public.meeting_tasks;
create trigger meeting_tasks_before_insert before insert on public.meeting_tasks
  for each row execute function public.meeting_tasks_before_insert();

-- The analysis's answer replaces the open proposals and keeps the resolved ones; run as the
-- caller, who must be able to write the meeting.
create or replace function public.replace_meeting_proposals(p_meeting uuid, p_proposals jsonb)
returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_meeting public.meetings;
  v_count integer;
begin
  select * into v_meeting from public.meetings m where m.id = p_meeting for update;
  if not found or not public.can_read_meeting(p_meeting)
     or not public.has_project_permission(v_meeting.project_id, 'uploadSheets') then
    raise exception 'meeting not found' using errcode = '42501';
  end if;
  if jsonb_typeof(p_proposals) is distinct from 'array' then
    raise exception 'proposals must be a list' using errcode = '22023';
  end if;
  delete from public.meeting_proposals p where p.meeting_id = p_meeting and p.status = 'proposed';
  insert into public.meeting_proposals
    (meeting_id, project_id, kind, title, detail, source_quote, assignee_hint, due_hint, sheet_hint, duplicate_hint)
  select p_meeting, v_meeting.project_id, e->>'kind', e->>'title', e->>'detail', e->>'source_quote',
         e->>'assignee_hint',
         case when (e->>'due_hint') ~ '^\d{4}-\d{2}-\d{2}$' then (e->>'due_hint')::date end,
         e->>'sheet_hint',
         case when jsonb_typeof(e->'duplicate_hint') = 'object' then e->'duplicate_hint' end
    from jsonb_array_elements(p_proposals) e;
  get diagnostics v_count = row_count;
  update public.meetings set analysis_status = 'analyzed' where id = p_meeting;
  return v_count;
end $$;

-- Accepting links a proposal to an object of its project; a proposal resolves once.
create or replace function public.resolve_meeting_proposal(
  p_proposal uuid, p_action text, p_object_kind text default null, p_object_id uuid default null
) returns uuid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_proposal public.meeting_proposals;
  v_object_project uuid;
begin
  select * into v_proposal from public.meeting_proposals p where p.id = p_proposal;
  if not found or not public.can_read_meeting(v_proposal.meeting_id)
     or not public.has_project_permission(v_proposal.project_id, 'uploadSheets') then
    raise exception 'proposal not found' using errcode = '42501';
  end if;
  if p_action = 'accept' then
    v_object_project := case p_object_kind
      when 'decision' then (select d.project_id from public.project_decisions d where d.id = p_object_id)
      when 'issue' then (select i.project_id from public.issues i where i.id = p_object_id)
      when 'rfi' then (select r.project_id from public.rfis r where r.id = p_object_id)
      when 'task' then (select t.project_id from public.meeting_tasks t where t.id = p_object_id)
    end;
    if v_object_project is distinct from v_proposal.project_id then
      raise exception 'the accepted object is not of this project' using errcode = '22023';
    end if;
  elsif p_action <> 'dismiss' then
    raise exception 'unknown action %', p_action using errcode = '22023';
  end if;
  update public.meeting_proposals p
     set status = case when p_action = 'accept' then 'accepted' else 'dismissed' end,
         created_object_kind = case when p_action = 'accept' then p_object_kind end,
         created_object_id = case when p_action = 'accept' then p_object_id end,
         resolved_by = auth.uid(), resolved_at = now()
   where p.id = p_proposal and p.status = 'proposed';
  if not found then
    raise exception 'the proposal is already resolved' using errcode = '55000';
  end if;
  return p_proposal;
end $$;

-- A decision enters the ledger once per key: a repeat answers the first decision's id.
create or replace function public.create_project_decision(
  p_project_id uuid, p_title text, p_rationale text, p_evidence_refs jsonb, p_idempotency_key text
) returns uuid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_id uuid;
begin
  if not public.has_project_permission(p_project_id, 'uploadSheets') then
    raise exception 'not allowed to record decisions here' using errcode = '42501';
  end if;
  insert into public.project_decisions (project_id, title, rationale, evidence_refs, idempotency_key, decided_by)
  values (p_project_id, btrim(p_title), nullif(p_rationale, ''), coalesce(p_evidence_refs, '[]'), p_idempotency_key, auth.uid())
  on conflict (project_id, idempotency_key) do nothing
  returning id into v_id;
  if v_id is null then
    return (select d.id from public.project_decisions d where d.project_id = p_project_id and d.idempotency_key = p_idempotency_key);
  end if;
  perform public.record_project_event(p_project_id, 'decision.recorded', v_id, coalesce(p_evidence_refs, '[]'),
                                      jsonb_build_object('decision_id', v_id, 'title', btrim(p_title)));
  return v_id;
end $$;

-- The project's ledger, newest first, a page at a time.
create or replace function public.query_project_timeline(
  p_project_id uuid, p_before_occurred_at timestamptz default null, p_before_event_id uuid default null,
  p_limit integer default 20
) returns setof public.project_events
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  if not public.is_active_project_member(p_project_id, auth.uid()) then
    raise exception 'project not found' using errcode = '42501';
  end if;
  return query
    select e.* from public.project_events e
     where e.project_id = p_project_id
       and (p_before_occurred_at is null
            or (p_before_event_id is null and e.occurred_at < p_before_occurred_at)
            or (e.occurred_at, e.event_id) < (p_before_occurred_at, p_before_event_id))
     order by e.occurred_at desc, e.event_id desc
     limit greatest(1, least(coalesce(p_limit, 20), 100));
end $$;

alter table public.meetings enable row level security;
alter table public.meeting_access enable row level security;
alter table public.meeting_proposals enable row level security;
alter table public.meeting_tasks enable row level security;
alter table public.project_decisions enable row level security;

drop policy if exists meetings_read on public.meetings;
create policy meetings_read on public.meetings for select to authenticated
  using (public.is_active_project_member(project_id, auth.uid())
         and (visibility <> 'restricted' or created_by = auth.uid() or public.project_role(project_id) = 'owner'
              or exists (select 1 from public.meeting_access a where a.meeting_id = id and a.user_id = auth.uid())));
drop policy if exists meetings_create on public.meetings;
create policy meetings_create on public.meetings for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists meetings_update on public.meetings;
create policy meetings_update on public.meetings for update to authenticated
  using (public.has_project_permission(project_id, 'uploadSheets') and public.can_read_meeting(id));
drop policy if exists meetings_delete on public.meetings;
create policy meetings_delete on public.meetings for delete to authenticated
  using (public.has_project_permission(project_id, 'uploadSheets')
         and (created_by = auth.uid() or public.project_role(project_id) = 'owner'));

drop policy if exists meeting_access_read on public.meeting_access;
create policy meeting_access_read on public.meeting_access for select to authenticated
  using (public.can_read_meeting(meeting_id));
drop policy if exists meeting_access_add on public.meeting_access;
create policy meeting_access_add on public.meeting_access for insert to authenticated
  with check (exists (select 1 from public.meetings m where m.id = meeting_id and m.created_by = auth.uid()));

drop policy if exists meeting_proposals_read on public.meeting_proposals;
create policy meeting_proposals_read on public.meeting_proposals for select to authenticated
  using (public.can_read_meeting(meeting_id));

drop policy if exists meeting_tasks_read on public.meeting_tasks;
create policy meeting_tasks_read on public.meeting_tasks for select to authenticated
  using (public.is_active_project_member(project_id, auth.uid())
         and (meeting_id is null or public.can_read_meeting(meeting_id)));
drop policy if exists meeting_tasks_create on public.meeting_tasks;
create policy meeting_tasks_create on public.meeting_tasks for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets')
              and (meeting_id is null or public.can_read_meeting(meeting_id)));
drop policy if exists meeting_tasks_update on public.meeting_tasks;
create policy meeting_tasks_update on public.meeting_tasks for update to authenticated
  using (public.has_project_permission(project_id, 'uploadSheets')
         and (meeting_id is null or public.can_read_meeting(meeting_id)));

drop policy if exists project_decisions_read on public.project_decisions;
create policy project_decisions_read on public.project_decisions for select to authenticated
  using (public.is_active_project_member(project_id, auth.uid()));

revoke all on public.meetings, public.meeting_access, public.meeting_proposals, public.meeting_tasks,
  public.project_decisions from public, anon, authenticated;
grant select on public.meetings, public.meeting_access, public.meeting_proposals, public.meeting_tasks,
  public.project_decisions to authenticated;
grant insert (project_id, title, held_at, meeting_type, attendees, body, visibility) on public.meetings to authenticated;
grant update (title, held_at, meeting_type, attendees, body, analysis_status) on public.meetings to authenticated;
grant delete on public.meetings to authenticated;
grant insert (meeting_id, user_id) on public.meeting_access to authenticated;
grant insert (project_id, meeting_id, title, detail, source_quote, assignee, assignee_hint, due_date)
  on public.meeting_tasks to authenticated;
grant update (status) on public.meeting_tasks to authenticated;
grant all on public.meetings, public.meeting_access, public.meeting_proposals, public.meeting_tasks,
  public.project_decisions to service_role;

revoke execute on function public.meeting_readable_by(uuid, uuid), public.meetings_before_write(),
  public.meeting_access_before_insert(), public.meeting_tasks_before_insert()
  from public, anon, authenticated;
revoke execute on function public.can_read_meeting(uuid), public.replace_meeting_proposals(uuid, jsonb),
  public.resolve_meeting_proposal(uuid, text, text, uuid),
  public.create_project_decision(uuid, text, text, jsonb, text),
  public.query_project_timeline(uuid, timestamptz, uuid, integer)
  from public, anon;
grant execute on function public.can_read_meeting(uuid), public.replace_meeting_proposals(uuid, jsonb),
  public.resolve_meeting_proposal(uuid, text, text, uuid),
  public.create_project_decision(uuid, text, text, jsonb, text),
  public.query_project_timeline(uuid, timestamptz, uuid, integer)
  to authenticated, service_role;
