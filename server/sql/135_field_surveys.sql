-- Field survey rounds and the sheets measured in each. A round belongs to one project; its
-- sheet links and its survey logs stay inside that project.

create table if not exists public.field_surveys (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  name text not null check (char_length(name) between 1 and 120),
  -- The local calendar day the round started, as the client's user sees it.
  started_on date not null,
  created_at timestamptz not null default now()
);
create index if not exists field_surveys_project on public.field_surveys (project_id, created_at);

create table if not exists public.field_survey_sheets (
  survey_id uuid not null references public.field_surveys (id) on delete cascade,
  sheet_id uuid not null references public.sheets (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  origin text not null default 'upload' check (origin in ('upload', 'copy')),
  created_at timestamptz not null default now(),
  unique (survey_id, sheet_id)
);
create index if not exists field_survey_sheets_project on public.field_survey_sheets (project_id);
create index if not exists field_survey_sheets_sheet on public.field_survey_sheets (sheet_id);

create or replace function public.field_surveys_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  new.id := gen_random_uuid();
  new.created_at := now();
  new.name := btrim(coalesce(new.name, ''));
  if new.started_on is null then
    new.started_on := (now() at time zone 'Asia/Seoul')::date;
  end if;
  return new;
end $$;
drop trigger if exists field_surveys_before_insert on public.field_surveys;
create trigger field_surveys_before_insert before insert on public.field_surveys
  for each row execute function public.field_surveys_before_insert();

-- The project of a round, whatever the caller may read; null for an unknown round. Only the
-- triggers below ask it.
create or replace function public.field_survey_project(p_survey uuid) returns uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select s.project_id from public.field_surveys s where s.id = p_survey
$$;
revoke execute on function public.field_survey_project(uuid) from public, anon, authenticated;

-- A link takes its round's project; a sheet of another project is refused.
create or replace function public.field_survey_sheets_before_insert() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  new.project_id := public.field_survey_project(new.survey_id);
  new.origin := coalesce(new.origin, 'upload');
  new.created_at := now();
  if new.project_id is null then
    raise exception 'unknown survey round' using errcode = '23503';
  end if;
  if not exists (select 1 from public.sheets s where s.id = new.sheet_id and s.project_id = new.project_id) then
    raise exception 'the sheet is not in the round''s project' using errcode = '42501';
  end if;
  return new;
end $$;
drop trigger if exists field_survey_sheets_before_insert on public.field_survey_sheets;
create trigger field_survey_sheets_before_insert before insert on public.field_survey_sheets
  for each row execute function public.field_survey_sheets_before_insert();

alter table public.field_surveys enable row level security;
alter table public.field_survey_sheets enable row level security;

drop policy if exists field_surveys_read on public.field_surveys;
create policy field_surveys_read on public.field_surveys for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists field_surveys_add on public.field_surveys;
create policy field_surveys_add on public.field_surveys for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists field_survey_sheets_read on public.field_survey_sheets;
create policy field_survey_sheets_read on public.field_survey_sheets for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists field_survey_sheets_add on public.field_survey_sheets;
create policy field_survey_sheets_add on public.field_survey_sheets for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets'));

revoke all on public.field_surveys, public.field_survey_sheets from public, anon, authenticated;
grant select on public.field_surveys, public.field_survey_sheets to authenticated;
grant insert (project_id, name, started_on) on public.field_surveys to authenticated;
grant insert (survey_id, sheet_id, project_id, origin) on public.field_survey_sheets to authenticated;
grant all on public.field_surveys, public.field_survey_sheets to service_role;

-- Survey logs: a round of the log's own project, entries as a list, photos either still on
-- the device ("local:…") or stored under the project's survey prefix.
do $$
begin
  if not exists (select 1 from pg_constraint where conname = 'inspection_logs_survey_fk') then
    alter table public.inspection_logs add constraint inspection_logs_survey_fk
      foreign key (survey_id) references public.field_surveys (id);
  end if;
end $$;

create or replace function public.survey_photo_paths_ok(p_project uuid, p_entries jsonb) returns boolean
language sql immutable as $$
  select not exists (
    select 1
      from jsonb_array_elements(p_entries) e,
           jsonb_array_elements(case when jsonb_typeof(e -> 'photos') = 'array' then e -> 'photos' else '[]'::jsonb end) p
     where not (jsonb_typeof(p -> 'path') = 'string'
                and (p ->> 'path' ~ '^local:[A-Za-z0-9-]{1,64}$'
                     or p ->> 'path' ~ ('^' || p_project::text || '/survey_[^/]+$'))))
$$;

-- A checklist may carry the survey's type too: only a body with entries is held to them.
create or replace function public.survey_log_body_ok(p_project uuid, p_type text, p_body jsonb) returns boolean
language sql immutable as $$
  select case
    when (p_type is null or p_type = '외관조사') and p_body ? 'entries' then
      case when jsonb_typeof(p_body -> 'entries') = 'array'
           then public.survey_photo_paths_ok(p_project, p_body -> 'entries') else false end
    else true
  end
$$;

do $$
begin
  if not exists (select 1 from pg_constraint where conname = 'inspection_logs_survey_body') then
    alter table public.inspection_logs add constraint inspection_logs_survey_body
      check (public.survey_log_body_ok(project_id, inspection_type, body));
  end if;
end $$;

-- One draft survey log per area and round (no round counts as one round).
create unique index if not exists inspection_logs_one_survey_draft
  on public.inspection_logs (project_id, area, survey_id) nulls not distinct
  where status = 'draft' and inspection_type = '외관조사' and body ? 'entries';

create or replace function public.inspection_log_survey_check() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if new.survey_id is not null and public.field_survey_project(new.survey_id) is distinct from new.project_id then
    raise exception 'the survey round is not in the log''s project' using errcode = '42501';
  end if;
  return new;
end $$;
drop trigger if exists inspection_logs_survey_check on public.inspection_logs;
create trigger inspection_logs_survey_check before insert or update of survey_id, project_id on public.inspection_logs
  for each row execute function public.inspection_log_survey_check();
