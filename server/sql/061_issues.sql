-- Punch-list issues (검측): pins on drawings walked open → inProgress → ready → closed,
-- with stamps, photos, comments, watchers and an activity log the server keeps.

create table if not exists public.issue_stamps (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  code text not null check (char_length(code) between 1 and 3 and code = upper(code) and code !~ '\s'),
  label text not null default '',
  color text not null default '#3b82f6' check (color ~ '^#[0-9a-fA-F]{6}$'),
  created_at timestamptz not null default now(),
  unique (id, project_id)
);
create index if not exists issue_stamps_project on public.issue_stamps (project_id, code);

create table if not exists public.issues (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  number integer not null,
  title text not null check (btrim(title) <> ''),
  description text,
  status text not null default 'open' check (status in ('open', 'inProgress', 'ready', 'closed')),
  priority text not null default 'normal' check (priority in ('low', 'normal', 'high', 'urgent')),
  severity text check (severity in ('observation', 'minor', 'major', 'critical')),
  assignee uuid references auth.users (id) on delete set null,
  due_date date,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  -- No cascade from a single sheet: a drawing with issues on it is not deleted under them.
  chain_id uuid not null references public.sheets (id),
  sheet_id uuid not null references public.sheets (id),
  page_index integer not null check (page_index >= 0),
  pin_x double precision not null,
  pin_y double precision not null,
  stamp_id uuid,
  recheck_round integer not null default 0 check (recheck_round >= 0),
  source_rfi_id uuid,
  root_cause text,
  survey_kind text,
  member text,
  measurements jsonb check (measurements is null or jsonb_typeof(measurements) = 'object'),
  cost_impact numeric,
  schedule_impact_days integer,
  unique (project_id, number),
  -- A stamp of another project cannot be attached; deleting the stamp clears only stamp_id.
  foreign key (stamp_id, project_id) references public.issue_stamps (id, project_id) on delete set null (stamp_id)
);
create index if not exists issues_project_number on public.issues (project_id, number);
create index if not exists issues_chain on public.issues (chain_id);
create index if not exists issues_sheet on public.issues (sheet_id);
create index if not exists issues_assignee on public.issues (assignee);
create unique index if not exists issues_one_per_rfi on public.issues (source_rfi_id) where source_rfi_id is not null;

create table if not exists public.issue_photos (
  id uuid primary key default gen_random_uuid(),
  issue_id uuid not null references public.issues (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  storage_path text not null,
  inline_path text,
  bucket text not null default 'drawings' check (bucket = 'drawings'),
  caption text,
  phase text check (phase in ('before', 'after')),
  width integer check (width > 0),
  height integer check (height > 0),
  taken_at timestamptz,
  added_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index if not exists issue_photos_issue on public.issue_photos (issue_id, created_at);
create index if not exists issue_photos_project on public.issue_photos (project_id);

create table if not exists public.issue_comments (
  id uuid primary key default gen_random_uuid(),
  issue_id uuid not null references public.issues (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  -- Null only for a guest's answer, written by the guest-link procedure.
  author uuid references auth.users (id) on delete set null,
  body text not null check (btrim(body) <> ''),
  created_at timestamptz not null default now()
);
create index if not exists issue_comments_issue on public.issue_comments (issue_id, created_at);

create table if not exists public.issue_activity (
  id uuid primary key default gen_random_uuid(),
  issue_id uuid not null references public.issues (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  kind text not null,
  from_val text,
  to_val text,
  actor uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default clock_timestamp()
);
create index if not exists issue_activity_issue on public.issue_activity (issue_id, created_at);

create table if not exists public.issue_watchers (
  issue_id uuid not null references public.issues (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  added_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  primary key (issue_id, user_id)
);

-- The projects where the caller holds a permission, as a set: a policy testing
-- "project_id in (select …)" asks once per statement instead of once per row.
create or replace function public.my_project_ids(p_permission text) returns setof uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select p.id from public.projects p
   where p.owner_id = auth.uid() and public.project_role_allows('owner', p_permission)
  union
  select m.project_id from public.project_members m
   where m.user_id = auth.uid() and m.status = 'active' and public.project_role_allows(m.role, p_permission)
$$;

-- Rights over issues. Editor rights: the roles that may upload drawings (owner, editor).
create or replace function public.has_issue_editor_rights(p_project uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select public.has_project_permission(p_project, 'uploadSheets')
$$;

-- Field rights: editor rights, or the issue's creator or assignee while still a member.
create or replace function public.has_issue_field_rights(p_project uuid, p_creator uuid, p_assignee uuid)
returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select public.has_issue_editor_rights(p_project)
      or (auth.uid() in (p_creator, p_assignee) and public.project_role(p_project) is not null)
$$;

create or replace function public.is_active_project_member(p_project uuid, p_user uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from public.projects p where p.id = p_project and p.owner_id = p_user)
      or exists (select 1 from public.project_members m
                 where m.project_id = p_project and m.user_id = p_user and m.status = 'active')
$$;

create or replace function public.issue_project_of(p_issue uuid) returns uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select i.project_id from public.issues i where i.id = p_issue
$$;

create or replace function public.log_issue_activity(p_issue public.issues, p_kind text, p_from text, p_to text)
returns void
language sql volatile security definer set search_path = public, pg_temp as $$
  insert into public.issue_activity (issue_id, project_id, kind, from_val, to_val, actor)
  values (p_issue.id, p_issue.project_id, p_kind, p_from, p_to, auth.uid())
$$;

-- Direct updates reach only the granted columns; this keeps the stamp clock and logs due changes.
create or replace function public.issues_before_update() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  new.updated_at := now();
  return new;
end $$;
drop trigger if exists issues_before_update on public.issues;
create trigger issues_before_update before update on public.issues
  for each row execute function public.issues_before_update();

create or replace function public.issues_after_update() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if new.due_date is distinct from old.due_date then
    perform public.log_issue_activity(new, 'due', old.due_date::text, new.due_date::text);
  end if;
  return null;
end $$;
drop trigger if exists issues_after_update on public.issues;
create trigger issues_after_update after update on public.issues
  for each row execute function public.issues_after_update();

-- Child rows take the parent's project and the caller as author, whatever the client sent.
-- Runs as the caller: a client role must be signed in to author a comment, while the
-- guest-link procedure (the owner's role) writes guest rows without an author.
create or replace function public.issue_children_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
  v_client boolean := current_user in ('authenticated', 'anon');
begin
  new.project_id := public.issue_project_of(new.issue_id);
  if new.project_id is null then
    raise exception 'issue not found' using errcode = '23503';
  end if;
  if tg_table_name = 'issue_comments' then
    new.id := gen_random_uuid();
    new.created_at := now();
    if auth.uid() is not null or v_client then
      new.author := auth.uid();
      if new.author is null then
        raise exception 'a comment needs a signed-in author' using errcode = '42501';
      end if;
    end if;
  elsif tg_table_name = 'issue_photos' then
    new.id := gen_random_uuid();
    new.created_at := now();
    new.added_by := auth.uid();
    new.bucket := 'drawings';
    if new.storage_path !~ public.issue_object_pattern(new.project_id, new.issue_id)
       or (new.inline_path is not null and new.inline_path !~ public.issue_object_pattern(new.project_id, new.issue_id)) then
      raise exception 'photo paths must lie under %/issue_%__', new.project_id, new.issue_id using errcode = '22023';
    end if;
  elsif tg_table_name = 'issue_watchers' then
    new.created_at := now();
    new.added_by := auth.uid();
    if not public.is_active_project_member(new.project_id, new.user_id) then
      raise exception 'only project members can watch an issue' using errcode = '23514';
    end if;
  end if;
  return new;
end $$;

-- "<project>/issue_<issue>__<uuid>[_inline].<ext>"
create or replace function public.issue_object_pattern(p_project uuid, p_issue uuid) returns text
language sql immutable as $$
  select '^' || p_project::text || '/issue_' || p_issue::text
      || '__[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}(_inline)?\.[a-z0-9]{1,8}$'
$$;

-- The issue a storage object name belongs to, or null for any other name.
create or replace function public.issue_of_object(p_name text) returns uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select i.id from public.issues i
   where p_name ~ '^[0-9a-f-]{36}/issue_[0-9a-f-]{36}__'
     and i.id = substring(p_name from '^[0-9a-f-]{36}/issue_([0-9a-f-]{36})__')::uuid
     and p_name ~ public.issue_object_pattern(i.project_id, i.id)
$$;

drop trigger if exists issue_comments_before_insert on public.issue_comments;
create trigger issue_comments_before_insert before insert on public.issue_comments
  for each row execute function public.issue_children_before_insert();
drop trigger if exists issue_photos_before_insert on public.issue_photos;
create trigger issue_photos_before_insert before insert on public.issue_photos
  for each row execute function public.issue_children_before_insert();
drop trigger if exists issue_watchers_before_insert on public.issue_watchers;
create trigger issue_watchers_before_insert before insert on public.issue_watchers
  for each row execute function public.issue_children_before_insert();

-- A photo's objects go with its row (and so with its issue).
create or replace function public.issue_photos_after_delete() returns trigger
language plpgsql security definer set search_path = public, storage, pg_temp as $$
begin
  delete from storage.objects o
   where o.bucket_id = 'drawings' and o.name in (old.storage_path, old.inline_path);
  return null;
end $$;
drop trigger if exists issue_photos_after_delete on public.issue_photos;
create trigger issue_photos_after_delete after delete on public.issue_photos
  for each row execute function public.issue_photos_after_delete();

create or replace function public.create_issue(
  p_sheet uuid, p_page integer, p_x double precision, p_y double precision, p_title text,
  p_desc text default null, p_priority text default 'normal', p_assignee uuid default null, p_due date default null
) returns public.issues
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_sheet public.sheets;
  v_chain uuid;
  v_issue public.issues;
begin
  select * into v_sheet from public.sheets s where s.id = p_sheet;
  if not found or not public.has_project_permission(v_sheet.project_id, 'view') then
    raise exception 'sheet not found' using errcode = 'P0002';
  end if;
  if not public.has_issue_editor_rights(v_sheet.project_id) then
    raise exception '검측 항목을 만들 권한이 없습니다' using errcode = '42501';
  end if;
  if p_page is null or p_page < 0 or p_page >= v_sheet.page_count then
    raise exception 'page % is outside the sheet''s % pages', p_page, v_sheet.page_count using errcode = '22023';
  end if;
  if p_x is null or p_y is null or p_x = 'NaN' or p_y = 'NaN' or abs(p_x) = 'Infinity' or abs(p_y) = 'Infinity' then
    raise exception 'the pin needs a finite position' using errcode = '22023';
  end if;
  if p_assignee is not null and not public.is_active_project_member(v_sheet.project_id, p_assignee) then
    raise exception 'the assignee is not an active member of the project' using errcode = '22023';
  end if;
  -- The chain is named by its first version's id.
  select s.id into v_chain from public.sheets s
   where s.project_id = v_sheet.project_id and s.sheet_no = v_sheet.sheet_no
   order by s.version_no limit 1;

  insert into public.issues (project_id, number, title, description, priority, assignee, due_date, created_by,
                             chain_id, sheet_id, page_index, pin_x, pin_y)
  values (v_sheet.project_id, public.next_record_number(v_sheet.project_id, 'issue'), btrim(coalesce(p_title, '')),
          nullif(btrim(p_desc), ''), coalesce(p_priority, 'normal'), p_assignee, p_due, auth.uid(),
          v_chain, v_sheet.id, p_page, p_x, p_y)
  returning * into v_issue;
  perform public.log_issue_activity(v_issue, 'created', null, null);
  return v_issue;
end $$;

-- A locked status moves one legal step. Editor rights take any legal step; comment rights,
-- and the creator or assignee while a member, decide only a re-inspection (from ready).
create or replace function public.set_issue_status(p_id uuid, p_status text, p_expected text default null)
returns public.issues
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_issue public.issues;
  v_kind text;
  v_allowed boolean;
  v_from text;
begin
  select * into v_issue from public.issues i where i.id = p_id for update;
  if not found or not public.has_project_permission(v_issue.project_id, 'view') then
    raise exception 'issue not found' using errcode = 'P0002';
  end if;
  v_allowed := public.has_issue_editor_rights(v_issue.project_id)
    or (v_issue.status = 'ready'
        and (public.has_project_permission(v_issue.project_id, 'comment')
             or public.has_issue_field_rights(v_issue.project_id, v_issue.created_by, v_issue.assignee)));
  v_from := v_issue.status;
  v_kind := public.check_workflow_transition('issue', v_from, p_status, p_expected, v_allowed);

  update public.issues i
     set status = p_status,
         recheck_round = i.recheck_round + case when v_kind = 'recheckFail' then 1 else 0 end,
         updated_at = now()
   where i.id = p_id
  returning * into v_issue;
  -- A failed re-inspection carries its round; every other step its two statuses.
  perform public.log_issue_activity(
    v_issue, v_kind, v_from, case when v_kind = 'recheckFail' then v_issue.recheck_round::text else p_status end);
  return v_issue;
end $$;

create or replace function public.assign_issue(p_id uuid, p_assignee uuid) returns public.issues
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_issue public.issues;
  v_before uuid;
begin
  select * into v_issue from public.issues i where i.id = p_id for update;
  if not found or not public.has_project_permission(v_issue.project_id, 'view') then
    raise exception 'issue not found' using errcode = 'P0002';
  end if;
  if not public.has_issue_editor_rights(v_issue.project_id) then
    raise exception '담당자를 바꿀 권한이 없습니다' using errcode = '42501';
  end if;
  if p_assignee is not null and not public.is_active_project_member(v_issue.project_id, p_assignee) then
    raise exception 'the assignee is not an active member of the project' using errcode = '22023';
  end if;
  v_before := v_issue.assignee;
  update public.issues i set assignee = p_assignee, updated_at = now() where i.id = p_id returning * into v_issue;
  if v_before is distinct from p_assignee then
    perform public.log_issue_activity(v_issue, 'assignee', v_before::text, p_assignee::text);
  end if;
  return v_issue;
end $$;

alter table public.issue_stamps enable row level security;
alter table public.issues enable row level security;
alter table public.issue_photos enable row level security;
alter table public.issue_comments enable row level security;
alter table public.issue_activity enable row level security;
alter table public.issue_watchers enable row level security;

drop policy if exists issues_read on public.issues;
create policy issues_read on public.issues for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists issues_change on public.issues;
create policy issues_change on public.issues for update to authenticated
  using (public.has_issue_field_rights(project_id, created_by, assignee))
  with check (public.has_issue_field_rights(project_id, created_by, assignee));
drop policy if exists issues_remove on public.issues;
create policy issues_remove on public.issues for delete to authenticated
  using (public.has_issue_editor_rights(project_id));

drop policy if exists issue_stamps_read on public.issue_stamps;
create policy issue_stamps_read on public.issue_stamps for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists issue_stamps_manage on public.issue_stamps;
create policy issue_stamps_manage on public.issue_stamps for all to authenticated
  using (public.has_issue_editor_rights(project_id)) with check (public.has_issue_editor_rights(project_id));

drop policy if exists issue_activity_read on public.issue_activity;
create policy issue_activity_read on public.issue_activity for select to authenticated
  using (project_id in (select public.my_project_ids('view')));

drop policy if exists issue_comments_read on public.issue_comments;
create policy issue_comments_read on public.issue_comments for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists issue_comments_add on public.issue_comments;
create policy issue_comments_add on public.issue_comments for insert to authenticated
  with check (public.has_project_permission(project_id, 'comment'));

drop policy if exists issue_photos_read on public.issue_photos;
create policy issue_photos_read on public.issue_photos for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists issue_photos_add on public.issue_photos;
create policy issue_photos_add on public.issue_photos for insert to authenticated
  with check (public.has_project_permission(project_id, 'comment'));
drop policy if exists issue_photos_phase on public.issue_photos;
create policy issue_photos_phase on public.issue_photos for update to authenticated
  using (public.has_project_permission(project_id, 'comment'))
  with check (public.has_project_permission(project_id, 'comment'));
drop policy if exists issue_photos_remove on public.issue_photos;
create policy issue_photos_remove on public.issue_photos for delete to authenticated
  using (added_by = auth.uid() or public.has_issue_editor_rights(project_id));

-- Watching: oneself, or anyone by a member with field rights on the issue.
create or replace function public.may_change_watcher(p_issue uuid, p_user uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (
    select 1 from public.issues i
     where i.id = p_issue and public.has_project_permission(i.project_id, 'view')
       and (p_user = auth.uid() or public.has_issue_field_rights(i.project_id, i.created_by, i.assignee)))
$$;
drop policy if exists issue_watchers_read on public.issue_watchers;
create policy issue_watchers_read on public.issue_watchers for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists issue_watchers_add on public.issue_watchers;
create policy issue_watchers_add on public.issue_watchers for insert to authenticated
  with check (public.may_change_watcher(issue_id, user_id));
drop policy if exists issue_watchers_remove on public.issue_watchers;
create policy issue_watchers_remove on public.issue_watchers for delete to authenticated
  using (public.may_change_watcher(issue_id, user_id));

-- Issue photo objects: added with comment rights on that issue, never overwritten, read with
-- view rights, removed by their uploader or with editor rights.
drop policy if exists drawings_issue_read on storage.objects;
create policy drawings_issue_read on storage.objects for select to authenticated
  using (bucket_id = 'drawings' and public.issue_of_object(name) is not null
         and public.has_project_permission(public.drawing_project_of(name), 'view'));
drop policy if exists drawings_issue_create on storage.objects;
create policy drawings_issue_create on storage.objects for insert to authenticated
  with check (bucket_id = 'drawings' and public.issue_of_object(name) is not null
              and public.has_project_permission(public.drawing_project_of(name), 'comment'));
drop policy if exists drawings_issue_remove on storage.objects;
create policy drawings_issue_remove on storage.objects for delete to authenticated
  using (bucket_id = 'drawings' and public.issue_of_object(name) is not null
         and (owner = auth.uid() or public.has_issue_editor_rights(public.drawing_project_of(name))));

revoke all on public.issue_stamps, public.issues, public.issue_photos, public.issue_comments,
  public.issue_activity, public.issue_watchers from public, anon, authenticated;
grant select, delete on public.issues to authenticated;
grant update (title, description, priority, due_date, stamp_id, root_cause, survey_kind, member, measurements,
              cost_impact, schedule_impact_days) on public.issues to authenticated;
grant select, insert, delete on public.issue_stamps to authenticated;
grant update (code, label, color) on public.issue_stamps to authenticated;
grant select, delete on public.issue_photos to authenticated;
grant insert (issue_id, storage_path, inline_path, caption, phase, width, height, taken_at)
  on public.issue_photos to authenticated;
grant update (phase) on public.issue_photos to authenticated;
grant select on public.issue_comments to authenticated;
grant insert (issue_id, body) on public.issue_comments to authenticated;
grant select on public.issue_activity to authenticated;
grant select, delete on public.issue_watchers to authenticated;
grant insert (issue_id, user_id) on public.issue_watchers to authenticated;
grant all on public.issue_stamps, public.issues, public.issue_photos, public.issue_comments,
  public.issue_activity, public.issue_watchers to service_role;

-- Functions above follow the default privileges (signed-in callers only, never anon).
-- Activity rows are the server's alone.
revoke execute on function public.log_issue_activity(public.issues, text, text, text) from public, anon, authenticated;
