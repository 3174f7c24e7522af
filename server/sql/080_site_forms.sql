-- Site forms: one daily work log per project and day, and inspection logs (safety checklists
-- and the exterior survey's logs share one table). Both are written as drafts by their author
-- and locked once submitted.

-- The largest body a form may keep, in bytes of its JSON text.
create or replace function public.site_form_body_max_bytes() returns integer
language sql immutable as $$ select 1048576 $$;

create or replace function public.site_form_body_ok(p_body jsonb) returns boolean
language sql immutable as $$
  select jsonb_typeof(p_body) = 'object' and octet_length(p_body::text) <= public.site_form_body_max_bytes()
$$;

-- A survey log: the survey's type (or none, for older rows) and a non-empty list of entries.
create or replace function public.is_survey_log(p_type text, p_body jsonb) returns boolean
language sql immutable as $$
  select (p_type is null or p_type = '외관조사')
     and jsonb_typeof(p_body -> 'entries') = 'array' and jsonb_array_length(p_body -> 'entries') > 0
$$;

create table if not exists public.daily_logs (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  log_date date not null,
  weather text,
  temperature text,
  body jsonb not null default '{}'::jsonb check (public.site_form_body_ok(body)),
  status text not null default 'draft' check (status in ('draft', 'submitted')),
  author uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (project_id, log_date)
);
create index if not exists daily_logs_project_date on public.daily_logs (project_id, log_date desc, created_at desc);
create index if not exists daily_logs_author_status on public.daily_logs (author, status);

create table if not exists public.inspection_logs (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  inspection_date date not null,
  inspection_type text,
  area text,
  body jsonb not null default '{}'::jsonb check (public.site_form_body_ok(body)),
  -- The field-survey round; its foreign key comes with the survey tables.
  survey_id uuid,
  status text not null default 'draft' check (status in ('draft', 'submitted')),
  author uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index if not exists inspection_logs_project_date on public.inspection_logs (project_id, inspection_date desc, created_at desc);
create index if not exists inspection_logs_author_status on public.inspection_logs (author, status);
create index if not exists inspection_logs_survey on public.inspection_logs (survey_id);

-- The server owns ids, authors, status and times: a new form is the caller's draft.
create or replace function public.site_form_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if auth.uid() is null and current_user in ('authenticated', 'anon') then
    raise exception 'a form needs a signed-in author' using errcode = '42501';
  end if;
  new.id := gen_random_uuid();
  new.author := auth.uid();
  new.status := 'draft';
  new.created_at := now();
  new.updated_at := now();
  return new;
end $$;

-- The project (and a daily log's date) never move; status only goes from draft to submitted;
-- author and creation time stay as stored, whatever the client sent.
create or replace function public.site_form_before_update() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if new.project_id is distinct from old.project_id then
    raise exception 'a form stays in its project' using errcode = '42501';
  end if;
  -- Read through JSON: the inspection table has no log_date column to name.
  if tg_table_name = 'daily_logs' and to_jsonb(new) ->> 'log_date' is distinct from to_jsonb(old) ->> 'log_date' then
    raise exception 'a daily log keeps its date' using errcode = '42501';
  end if;
  new.id := old.id;
  new.author := old.author;
  new.created_at := old.created_at;
  if not (old.status = 'draft' and new.status = 'submitted') then
    new.status := old.status;
  end if;
  new.updated_at := now();
  return new;
end $$;

drop trigger if exists daily_logs_before_insert on public.daily_logs;
create trigger daily_logs_before_insert before insert on public.daily_logs
  for each row execute function public.site_form_before_insert();
drop trigger if exists daily_logs_before_update on public.daily_logs;
create trigger daily_logs_before_update before update on public.daily_logs
  for each row execute function public.site_form_before_update();
drop trigger if exists inspection_logs_before_insert on public.inspection_logs;
create trigger inspection_logs_before_insert before insert on public.inspection_logs
  for each row execute function public.site_form_before_insert();
drop trigger if exists inspection_logs_before_update on public.inspection_logs;
create trigger inspection_logs_before_update before update on public.inspection_logs
  for each row execute function public.site_form_before_update();

alter table public.daily_logs enable row level security;
alter table public.inspection_logs enable row level security;

drop policy if exists daily_logs_read on public.daily_logs;
create policy daily_logs_read on public.daily_logs for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists daily_logs_add on public.daily_logs;
create policy daily_logs_add on public.daily_logs for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists daily_logs_change on public.daily_logs;
create policy daily_logs_change on public.daily_logs for update to authenticated
  using (status = 'draft' and author = auth.uid() and public.has_project_permission(project_id, 'uploadSheets'))
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists daily_logs_remove on public.daily_logs;
create policy daily_logs_remove on public.daily_logs for delete to authenticated
  using (status = 'draft' and author = auth.uid() and public.has_project_permission(project_id, 'uploadSheets'));

-- A survey round's people work on one another's survey drafts (each takes a share of the
-- areas), so any writer may update a survey draft, as long as it stays a survey log; safety
-- inspections stay their author's.
drop policy if exists inspection_logs_read on public.inspection_logs;
create policy inspection_logs_read on public.inspection_logs for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists inspection_logs_add on public.inspection_logs;
create policy inspection_logs_add on public.inspection_logs for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists inspection_logs_change on public.inspection_logs;
create policy inspection_logs_change on public.inspection_logs for update to authenticated
  using (status = 'draft' and public.has_project_permission(project_id, 'uploadSheets')
         and (author = auth.uid() or public.is_survey_log(inspection_type, body)))
  with check (public.has_project_permission(project_id, 'uploadSheets')
              and (author = auth.uid() or public.is_survey_log(inspection_type, body)));
drop policy if exists inspection_logs_remove on public.inspection_logs;
create policy inspection_logs_remove on public.inspection_logs for delete to authenticated
  using (status = 'draft' and author = auth.uid() and public.has_project_permission(project_id, 'uploadSheets'));

revoke all on public.daily_logs, public.inspection_logs from public, anon, authenticated;
grant select, insert, update, delete on public.daily_logs, public.inspection_logs to authenticated;
