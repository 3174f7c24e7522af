-- Requests for information (RFI): a question on a drawing tracked until its official answer,
-- with attachments, comments, watchers and an activity log the server keeps. The helpers at
-- the top serve the submittals too.

-- The chain a sheet version belongs to, named by its first version's id.
create or replace function public.sheet_chain_of(p_sheet public.sheets) returns uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select s.id from public.sheets s
   where s.project_id = p_sheet.project_id and s.sheet_no = p_sheet.sheet_no
   order by s.version_no limit 1
$$;

-- An optional pin of a new record: none at all, or a page and finite position on a sheet
-- of the record's project. Answers the sheet (null without a pin).
create or replace function public.checked_record_pin(
  p_project uuid, p_sheet uuid, p_page integer, p_x double precision, p_y double precision
) returns public.sheets
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_sheet public.sheets;
begin
  if p_sheet is null then
    if p_page is not null or p_x is not null or p_y is not null then
      raise exception 'a pin needs its sheet' using errcode = '22023';
    end if;
    return null;
  end if;
  select * into v_sheet from public.sheets s where s.id = p_sheet;
  if not found or v_sheet.project_id is distinct from p_project then
    raise exception 'the pinned sheet is not a drawing of this project' using errcode = '22023';
  end if;
  if p_page is null or p_page < 0 or p_page >= v_sheet.page_count then
    raise exception 'page % is outside the sheet''s % pages', p_page, v_sheet.page_count using errcode = '22023';
  end if;
  if p_x is null or p_y is null or p_x = 'NaN' or p_y = 'NaN' or abs(p_x) = 'Infinity' or abs(p_y) = 'Infinity' then
    raise exception 'the pin needs a finite position' using errcode = '22023';
  end if;
  return v_sheet;
end $$;

-- The project a new record is created in: the one named, else the pinned sheet's.
create or replace function public.record_project_of(p_project uuid, p_sheet uuid) returns uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select coalesce(p_project, (select s.project_id from public.sheets s where s.id = p_sheet))
$$;

-- "<project>/<kind>_<record>__<uuid>.<ext>", the attachment names of RFIs and submittals.
create or replace function public.workflow_object_pattern(p_kind text, p_project uuid, p_record uuid) returns text
language sql immutable as $$
  select '^' || p_project::text || '/' || p_kind || '_' || coalesce(p_record::text, '[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}')
      || '__[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.[a-z0-9]{1,8}$'
$$;

-- The project of an RFI or submittal attachment name, or null for any other name.
create or replace function public.workflow_object_project(p_name text) returns uuid
language sql immutable as $$
  select case when p_name ~ ('^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/(rfi|submittal)_'
                             || '[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}'
                             || '__[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.[a-z0-9]{1,8}$')
              then substr(p_name, 1, 36)::uuid end
$$;

-- The project of an RFI or submittal, for the child rows' triggers.
create or replace function public.workflow_record_project(p_kind text, p_id uuid) returns uuid
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_project uuid;
begin
  execute format('select project_id from public.%I where id = $1',
                 case p_kind when 'rfi' then 'rfis' when 'submittal' then 'submittal_items' end)
    into v_project using p_id;
  return v_project;
end $$;

-- Comments, watchers and attachments of RFIs and submittals take their parent's project and
-- the caller as author, whatever the client sent. Arguments: the parent kind, its key column
-- and what the row is (comment, watcher, attachment). A client role must be signed in to
-- author; the guest-link procedures (the owner's role) write guest rows without an author.
create or replace function public.workflow_child_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
  v_row jsonb := to_jsonb(new);
  v_kind text := tg_argv[0];
  v_parent uuid := (v_row ->> tg_argv[1])::uuid;
  v_project uuid := public.workflow_record_project(v_kind, v_parent);
  v_client boolean := current_user in ('authenticated', 'anon');
  v_set jsonb;
begin
  if v_project is null then
    raise exception '% not found', v_kind using errcode = '23503';
  end if;
  v_set := jsonb_build_object('project_id', v_project, 'created_at', now());
  if v_row ? 'id' then
    v_set := v_set || jsonb_build_object('id', gen_random_uuid());
  end if;
  case tg_argv[2]
    when 'comment' then
      if auth.uid() is not null or v_client then
        if auth.uid() is null then
          raise exception 'a comment needs a signed-in author' using errcode = '42501';
        end if;
        v_set := v_set || jsonb_build_object('author', auth.uid());
      end if;
    when 'watcher' then
      v_set := v_set || jsonb_build_object('added_by', auth.uid());
      if not public.is_active_project_member(v_project, (v_row ->> 'user_id')::uuid) then
        raise exception 'only project members can watch' using errcode = '23514';
      end if;
    when 'attachment' then
      if v_client then
        v_set := v_set || jsonb_build_object('uploaded_by', auth.uid(), 'ext_email', null);
        if coalesce(v_row ->> 'storage_path', '') !~ public.workflow_object_pattern(v_kind, v_project, v_parent) then
          raise exception 'attachment paths must lie under %/%_%__', v_project, v_kind, v_parent using errcode = '22023';
        end if;
      end if;
  end case;
  return jsonb_populate_record(new, v_row || v_set);
end $$;

-- An attachment's object goes with its row (and so with its record).
create or replace function public.workflow_attachment_after_delete() returns trigger
language plpgsql security definer set search_path = public, storage, pg_temp as $$
begin
  delete from storage.objects o where o.bucket_id = 'drawings' and o.name = old.storage_path;
  return null;
end $$;

create table if not exists public.rfis (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  number integer not null,
  subject text not null check (btrim(subject) <> ''),
  question text not null default '',
  answer text,
  answered_by uuid references auth.users (id) on delete set null,
  answered_at timestamptz,
  status text not null default 'open'
    check (status in ('draft', 'open', 'inReview', 'answered', 'closed', 'void')),
  priority text not null default 'normal' check (priority in ('low', 'normal', 'high', 'urgent')),
  discipline text,
  ball_in_court uuid references auth.users (id) on delete set null,
  due_date date,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  chain_id uuid references public.sheets (id) on delete set null,
  sheet_id uuid references public.sheets (id) on delete set null,
  page_index integer check (page_index >= 0),
  pin_x double precision,
  pin_y double precision,
  unique (project_id, number)
);
create index if not exists rfis_project_number on public.rfis (project_id, number);
create index if not exists rfis_ball on public.rfis (ball_in_court);
create index if not exists rfis_chain on public.rfis (chain_id);
create index if not exists rfis_sheet on public.rfis (sheet_id);

create table if not exists public.rfi_attachments (
  id uuid primary key default gen_random_uuid(),
  rfi_id uuid not null references public.rfis (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  storage_path text not null,
  caption text not null default '',
  uploaded_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index if not exists rfi_attachments_rfi on public.rfi_attachments (rfi_id, created_at);
create index if not exists rfi_attachments_project on public.rfi_attachments (project_id);

create table if not exists public.rfi_comments (
  id uuid primary key default gen_random_uuid(),
  rfi_id uuid not null references public.rfis (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  author uuid references auth.users (id) on delete set null,
  body text not null check (btrim(body) <> ''),
  created_at timestamptz not null default now()
);
create index if not exists rfi_comments_rfi on public.rfi_comments (rfi_id, created_at);

create table if not exists public.rfi_activity (
  id uuid primary key default gen_random_uuid(),
  rfi_id uuid not null references public.rfis (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  kind text not null,
  from_val text,
  to_val text,
  actor uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default clock_timestamp()
);
create index if not exists rfi_activity_rfi on public.rfi_activity (rfi_id, created_at);

create table if not exists public.rfi_watchers (
  rfi_id uuid not null references public.rfis (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  added_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  primary key (rfi_id, user_id)
);

-- Converted issues name their RFI; deleting the RFI keeps the issue.
do $$
begin
  if not exists (select 1 from pg_constraint where conname = 'issues_source_rfi_fk') then
    alter table public.issues add constraint issues_source_rfi_fk
      foreign key (source_rfi_id) references public.rfis (id) on delete set null;
  end if;
end $$;

-- Managers: the roles that may upload drawings (owner, editor). Collaborators: comment rights.
create or replace function public.has_workflow_manage_rights(p_project uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select public.has_project_permission(p_project, 'uploadSheets')
$$;

-- Field rights: managers, or the record's creator or ball holder while still a member.
create or replace function public.has_workflow_field_rights(p_project uuid, p_creator uuid, p_ball uuid)
returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select public.has_workflow_manage_rights(p_project)
      or (auth.uid() in (p_creator, p_ball) and public.project_role(p_project) is not null)
$$;

create or replace function public.log_rfi_activity(
  p_rfi public.rfis, p_kind text, p_from text, p_to text, p_actor uuid default auth.uid()
) returns void
language sql volatile security definer set search_path = public, pg_temp as $$
  insert into public.rfi_activity (rfi_id, project_id, kind, from_val, to_val, actor)
  values (p_rfi.id, p_rfi.project_id, p_kind, p_from, p_to, p_actor)
$$;

-- Direct updates of RFIs and submittals reach only their granted columns; these keep the
-- clock and log due-date changes.
create or replace function public.workflow_record_before_update() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  new.updated_at := now();
  return new;
end $$;

create or replace function public.workflow_record_after_update() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if new.due_date is distinct from old.due_date then
    if tg_table_name = 'rfis' then
      perform public.log_rfi_activity(new, 'due', old.due_date::text, new.due_date::text);
    else
      perform public.log_submittal_activity(new, 'due', old.due_date::text, new.due_date::text);
    end if;
  end if;
  return null;
end $$;

drop trigger if exists rfis_before_update on public.rfis;
create trigger rfis_before_update before update on public.rfis
  for each row execute function public.workflow_record_before_update();
drop trigger if exists rfis_after_update on public.rfis;
create trigger rfis_after_update after update on public.rfis
  for each row execute function public.workflow_record_after_update();

drop trigger if exists rfi_comments_before_insert on public.rfi_comments;
create trigger rfi_comments_before_insert before insert on public.rfi_comments
  for each row execute function public.workflow_child_before_insert('rfi', 'rfi_id', 'comment');
drop trigger if exists rfi_watchers_before_insert on public.rfi_watchers;
create trigger rfi_watchers_before_insert before insert on public.rfi_watchers
  for each row execute function public.workflow_child_before_insert('rfi', 'rfi_id', 'watcher');
drop trigger if exists rfi_attachments_before_insert on public.rfi_attachments;
create trigger rfi_attachments_before_insert before insert on public.rfi_attachments
  for each row execute function public.workflow_child_before_insert('rfi', 'rfi_id', 'attachment');
drop trigger if exists rfi_attachments_after_delete on public.rfi_attachments;
create trigger rfi_attachments_after_delete after delete on public.rfi_attachments
  for each row execute function public.workflow_attachment_after_delete();

-- A new RFI, open, numbered per project, optionally pinned. p_attach_path registers an
-- object the caller uploaded under the project's RFI names beforehand.
create or replace function public.create_rfi_v2(
  p_project uuid, p_subject text, p_question text default '', p_discipline text default null,
  p_due date default null, p_priority text default 'normal',
  p_sheet uuid default null, p_page integer default null, p_x double precision default null, p_y double precision default null,
  p_attach_path text default null, p_attach_caption text default ''
) returns public.rfis
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_project uuid := public.record_project_of(p_project, p_sheet);
  v_sheet public.sheets;
  v_rfi public.rfis;
begin
  if v_project is null or not public.has_project_permission(v_project, 'view') then
    raise exception 'project not found' using errcode = 'P0002';
  end if;
  if not public.has_project_permission(v_project, 'comment') then
    raise exception 'RFI를 만들 권한이 없습니다' using errcode = '42501';
  end if;
  v_sheet := public.checked_record_pin(v_project, p_sheet, p_page, p_x, p_y);
  if p_attach_path is not null and not exists (
       select 1 from storage.objects o
        where o.bucket_id = 'drawings' and o.name = p_attach_path and o.owner = auth.uid()
          and o.name ~ public.workflow_object_pattern('rfi', v_project, null)) then
    raise exception 'the attachment must be your own upload under %/rfi_', v_project using errcode = '22023';
  end if;

  insert into public.rfis (project_id, number, subject, question, discipline, due_date, priority, created_by,
                           chain_id, sheet_id, page_index, pin_x, pin_y)
  values (v_project, public.next_record_number(v_project, 'rfi'), btrim(coalesce(p_subject, '')),
          btrim(coalesce(p_question, '')), nullif(btrim(p_discipline), ''), p_due, coalesce(p_priority, 'normal'),
          auth.uid(), case when v_sheet.id is not null then public.sheet_chain_of(v_sheet) end, v_sheet.id,
          case when v_sheet.id is not null then p_page end, case when v_sheet.id is not null then p_x end,
          case when v_sheet.id is not null then p_y end)
  returning * into v_rfi;
  if p_attach_path is not null then
    insert into public.rfi_attachments (rfi_id, storage_path, caption, uploaded_by)
    values (v_rfi.id, p_attach_path, coalesce(p_attach_caption, ''), auth.uid());
  end if;
  perform public.log_rfi_activity(v_rfi, 'created', null, null);
  return v_rfi;
end $$;

-- The older creation call: no priority, no attachment.
create or replace function public.create_rfi(
  p_project uuid, p_subject text, p_question text default '', p_discipline text default null, p_due date default null,
  p_sheet uuid default null, p_page integer default null, p_x double precision default null, p_y double precision default null
) returns public.rfis
language sql volatile security definer set search_path = public, pg_temp as $$
  select * from public.create_rfi_v2(p_project, p_subject, p_question, p_discipline, p_due, 'normal',
                                     p_sheet, p_page, p_x, p_y, null, '')
$$;

create or replace function public.locked_rfi(p_id uuid) returns public.rfis
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_rfi public.rfis;
begin
  select * into v_rfi from public.rfis r where r.id = p_id for update;
  if not found or not public.has_project_permission(v_rfi.project_id, 'view') then
    raise exception 'RFI not found' using errcode = 'P0002';
  end if;
  return v_rfi;
end $$;

-- Managers move an RFI one legal step; the answer has its own procedure.
create or replace function public.set_rfi_status(p_id uuid, p_status text, p_expected text default null)
returns public.rfis
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_rfi public.rfis := public.locked_rfi(p_id);
  v_from text := v_rfi.status;
  v_kind text;
begin
  v_kind := public.check_workflow_transition('rfi', v_from, p_status, p_expected,
                                             public.has_workflow_manage_rights(v_rfi.project_id));
  update public.rfis r set status = p_status where r.id = p_id returning * into v_rfi;
  perform public.log_rfi_activity(v_rfi, v_kind, v_from, p_status);
  return v_rfi;
end $$;

-- Records the official answer of a locked RFI (a guest's when p_by is null).
create or replace function public.record_rfi_answer(p_rfi public.rfis, p_answer text, p_by uuid) returns public.rfis
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_rfi public.rfis;
  v_kind text;
begin
  if p_rfi.status not in ('open', 'inReview') then
    raise exception '접수·검토중 상태에서만 회신할 수 있습니다 (현재 %)', p_rfi.status using errcode = '22023';
  end if;
  if btrim(coalesce(p_answer, '')) = '' then
    raise exception 'the answer is empty' using errcode = '22023';
  end if;
  v_kind := public.check_workflow_transition('rfi', p_rfi.status, 'answered', null, true, 'answer_rfi');
  update public.rfis r
     set status = 'answered', answer = btrim(p_answer), answered_by = p_by, answered_at = now()
   where r.id = p_rfi.id
  returning * into v_rfi;
  perform public.log_rfi_activity(v_rfi, v_kind, p_rfi.status, 'answered', p_by);
  return v_rfi;
end $$;

create or replace function public.answer_rfi(p_id uuid, p_answer text) returns public.rfis
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_rfi public.rfis := public.locked_rfi(p_id);
begin
  if not public.has_project_permission(v_rfi.project_id, 'comment') then
    raise exception '이 상태 전이 권한이 없습니다' using errcode = '42501';
  end if;
  return public.record_rfi_answer(v_rfi, p_answer, auth.uid());
end $$;

create or replace function public.set_rfi_ball(p_id uuid, p_ball uuid) returns public.rfis
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_rfi public.rfis := public.locked_rfi(p_id);
  v_before uuid := v_rfi.ball_in_court;
begin
  if not public.has_workflow_manage_rights(v_rfi.project_id) then
    raise exception 'Ball-in-court를 바꿀 권한이 없습니다' using errcode = '42501';
  end if;
  if p_ball is not null and not public.is_active_project_member(v_rfi.project_id, p_ball) then
    raise exception 'the ball holder is not an active member of the project' using errcode = '22023';
  end if;
  update public.rfis r set ball_in_court = p_ball where r.id = p_id returning * into v_rfi;
  if v_before is distinct from p_ball then
    perform public.log_rfi_activity(v_rfi, 'ball', v_before::text, p_ball::text);
  end if;
  return v_rfi;
end $$;

-- An answered, pinned RFI becomes one corrective issue at the RFI's pin. The RFI's lock makes
-- a racing second call wait and then get the same issue back.
create or replace function public.create_issue_from_rfi(
  p_rfi uuid, p_title text default null, p_desc text default null, p_priority text default null,
  p_assignee uuid default null, p_due date default null
) returns public.issues
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_rfi public.rfis := public.locked_rfi(p_rfi);
  v_sheet public.sheets;
  v_issue public.issues;
begin
  if not public.has_workflow_manage_rights(v_rfi.project_id) then
    raise exception '검측 항목을 만들 권한이 없습니다' using errcode = '42501';
  end if;
  select * into v_issue from public.issues i where i.source_rfi_id = v_rfi.id;
  if found then
    return v_issue;
  end if;
  if v_rfi.status <> 'answered' then
    raise exception '회신이 등록된 RFI만 검측으로 전환할 수 있습니다 (현재 %)', v_rfi.status using errcode = '22023';
  end if;
  if v_rfi.chain_id is null or v_rfi.sheet_id is null or v_rfi.page_index is null
     or v_rfi.pin_x is null or v_rfi.pin_y is null then
    raise exception '도면에 핀이 없는 RFI는 검측으로 전환할 수 없습니다' using errcode = '22023';
  end if;
  if p_assignee is not null and not public.is_active_project_member(v_rfi.project_id, p_assignee) then
    raise exception 'the assignee is not an active member of the project' using errcode = '22023';
  end if;
  select * into v_sheet from public.sheets s where s.id = v_rfi.sheet_id;

  insert into public.issues (project_id, number, title, description, priority, assignee, due_date, created_by,
                             chain_id, sheet_id, page_index, pin_x, pin_y, source_rfi_id)
  values (v_rfi.project_id, public.next_record_number(v_rfi.project_id, 'issue'),
          coalesce(nullif(btrim(p_title), ''), v_rfi.subject),
          coalesce(nullif(btrim(p_desc), ''), nullif(btrim(v_rfi.answer), ''), nullif(btrim(v_rfi.question), '')),
          coalesce(p_priority, v_rfi.priority), p_assignee, p_due, auth.uid(),
          v_rfi.chain_id, v_sheet.id, least(v_rfi.page_index, v_sheet.page_count - 1), v_rfi.pin_x, v_rfi.pin_y, v_rfi.id)
  returning * into v_issue;
  perform public.log_issue_activity(v_issue, 'created', null, null);
  return v_issue;
end $$;

alter table public.rfis enable row level security;
alter table public.rfi_attachments enable row level security;
alter table public.rfi_comments enable row level security;
alter table public.rfi_activity enable row level security;
alter table public.rfi_watchers enable row level security;

drop policy if exists rfis_read on public.rfis;
create policy rfis_read on public.rfis for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists rfis_change on public.rfis;
create policy rfis_change on public.rfis for update to authenticated
  using (public.has_workflow_field_rights(project_id, created_by, ball_in_court))
  with check (public.has_workflow_field_rights(project_id, created_by, ball_in_court));
drop policy if exists rfis_remove on public.rfis;
create policy rfis_remove on public.rfis for delete to authenticated
  using (public.has_project_permission(project_id, 'deleteProject'));

drop policy if exists rfi_attachments_read on public.rfi_attachments;
create policy rfi_attachments_read on public.rfi_attachments for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists rfi_attachments_add on public.rfi_attachments;
create policy rfi_attachments_add on public.rfi_attachments for insert to authenticated
  with check (public.has_project_permission(project_id, 'comment'));

drop policy if exists rfi_comments_read on public.rfi_comments;
create policy rfi_comments_read on public.rfi_comments for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists rfi_comments_add on public.rfi_comments;
create policy rfi_comments_add on public.rfi_comments for insert to authenticated
  with check (public.has_project_permission(project_id, 'comment'));

drop policy if exists rfi_activity_read on public.rfi_activity;
create policy rfi_activity_read on public.rfi_activity for select to authenticated
  using (project_id in (select public.my_project_ids('view')));

-- Watchers: managers add anyone; managers or the watcher remove.
drop policy if exists rfi_watchers_read on public.rfi_watchers;
create policy rfi_watchers_read on public.rfi_watchers for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists rfi_watchers_add on public.rfi_watchers;
create policy rfi_watchers_add on public.rfi_watchers for insert to authenticated
  with check (public.has_workflow_manage_rights(project_id));
drop policy if exists rfi_watchers_remove on public.rfi_watchers;
create policy rfi_watchers_remove on public.rfi_watchers for delete to authenticated
  using (user_id = auth.uid() or public.has_workflow_manage_rights(project_id));

-- RFI and submittal attachment objects: added with comment rights on the project, never
-- overwritten, read with view rights, removed by their uploader or a manager.
drop policy if exists drawings_workflow_read on storage.objects;
create policy drawings_workflow_read on storage.objects for select to authenticated
  using (bucket_id = 'drawings' and public.has_project_permission(public.workflow_object_project(name), 'view'));
drop policy if exists drawings_workflow_create on storage.objects;
create policy drawings_workflow_create on storage.objects for insert to authenticated
  with check (bucket_id = 'drawings' and public.has_project_permission(public.workflow_object_project(name), 'comment'));
drop policy if exists drawings_workflow_remove on storage.objects;
create policy drawings_workflow_remove on storage.objects for delete to authenticated
  using (bucket_id = 'drawings' and public.workflow_object_project(name) is not null
         and (owner = auth.uid() or public.has_workflow_manage_rights(public.workflow_object_project(name))));

revoke all on public.rfis, public.rfi_attachments, public.rfi_comments, public.rfi_activity, public.rfi_watchers
  from public, anon, authenticated;
grant select, delete on public.rfis to authenticated;
grant update (subject, question, discipline, due_date, priority) on public.rfis to authenticated;
grant select on public.rfi_attachments to authenticated;
grant insert (rfi_id, project_id, storage_path, caption) on public.rfi_attachments to authenticated;
grant select on public.rfi_comments to authenticated;
grant insert (rfi_id, body) on public.rfi_comments to authenticated;
grant select on public.rfi_activity to authenticated;
grant select, delete on public.rfi_watchers to authenticated;
grant insert (rfi_id, user_id) on public.rfi_watchers to authenticated;
grant all on public.rfis, public.rfi_attachments, public.rfi_comments, public.rfi_activity, public.rfi_watchers
  to service_role;

-- Internal pieces: only the procedures above call them.
revoke execute on function public.log_rfi_activity(public.rfis, text, text, text, uuid) from public, anon, authenticated;
revoke execute on function public.record_rfi_answer(public.rfis, text, uuid) from public, anon, authenticated;
revoke execute on function public.locked_rfi(uuid) from public, anon, authenticated;
grant execute on function public.workflow_object_pattern(text, uuid, uuid), public.workflow_object_project(text)
  to authenticated, service_role;
