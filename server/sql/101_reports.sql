-- Reports: an organisation's report templates (sets of sample reports, numbered versions and
-- their office-file parts) and a project's reports with the data snapshot each was made from.
-- Templates are written by the organisation's owners and admins; reports by a project's
-- writers until published.

create table if not exists public.report_template_sets (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.orgs (id) on delete cascade,
  name text not null check (char_length(btrim(name)) between 1 and 200),
  report_kind text not null default '' check (char_length(report_kind) <= 200),
  status text not null default 'collecting' check (status in ('collecting', 'analyzing', 'review', 'ready', 'failed')),
  analysis jsonb,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index if not exists report_template_sets_org on public.report_template_sets (org_id, created_at desc);

create table if not exists public.report_template_sources (
  id uuid primary key default gen_random_uuid(),
  set_id uuid not null references public.report_template_sets (id) on delete cascade,
  filename text not null check (char_length(filename) between 1 and 260),
  format text not null default '' check (char_length(format) <= 20),
  content_text text not null check (char_length(content_text) between 1 and 400000),
  -- A DOCX of at most 3 MiB kept whole (Base64 grows by a third).
  file_b64 text check (file_b64 is null or octet_length(file_b64) <= 4194304),
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index if not exists report_template_sources_set on public.report_template_sources (set_id, created_at);

create table if not exists public.report_templates (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.orgs (id) on delete cascade,
  set_id uuid not null references public.report_template_sets (id) on delete cascade,
  name text not null check (char_length(btrim(name)) between 1 and 200),
  report_kind text not null default '' check (char_length(report_kind) <= 200),
  sections jsonb not null check (jsonb_typeof(sections) = 'array'),
  version integer not null check (version >= 1),
  status text not null default 'ready' check (status in ('ready', 'archived')),
  replaces_id uuid references public.report_templates (id) on delete set null,
  master_source_id uuid references public.report_template_sources (id) on delete set null,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  unique (set_id, version)
);
create index if not exists report_templates_org_status on public.report_templates (org_id, status, created_at desc);

create table if not exists public.report_template_parts (
  id uuid primary key default gen_random_uuid(),
  template_id uuid not null references public.report_templates (id) on delete cascade,
  name text not null check (char_length(btrim(name)) between 1 and 200),
  ord integer not null default 0 check (ord >= 0),
  storage_path text,
  file_name text check (file_name is null or char_length(file_name) <= 260),
  file_size bigint check (file_size is null or file_size >= 0),
  format text check (format is null or format in ('hwp', 'docx', 'hwpx', 'pptx')),
  created_by uuid references auth.users (id) on delete set null
);
create index if not exists report_template_parts_template on public.report_template_parts (template_id, ord);

create table if not exists public.project_reports (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  report_type text not null default 'weekly' check (report_type in ('weekly', 'monthly', 'final', 'template')),
  title text not null check (char_length(title) <= 300),
  period_start date,
  period_end date,
  data jsonb not null default '{}'::jsonb check (jsonb_typeof(data) = 'object'),
  status text not null default 'draft' check (status in ('draft', 'in_review', 'published')),
  summary_final text check (summary_final is null or char_length(summary_final) <= 8000),
  ai_summary text,
  published_at timestamptz,
  template_id uuid references public.report_templates (id) on delete set null,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  -- The revision of compare-and-swap saves: set on every update, to the microsecond.
  updated_at timestamptz not null default clock_timestamp()
);
create index if not exists project_reports_project on public.project_reports (project_id, period_start desc, created_at desc);
create index if not exists project_reports_template on public.project_reports (template_id);

create table if not exists public.report_schedules (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  cadence text not null check (cadence in ('weekly', 'monthly')),
  enabled boolean not null default true,
  created_by uuid references auth.users (id) on delete set null,
  unique (project_id, cadence)
);

-- A client (not a procedure of ours, nor the server itself) is writing.
create or replace function public.report_client_writes() returns boolean
language sql stable as $$ select current_user in ('authenticated', 'anon') $$;

-- Rows the server owns the id, author and creation time of.
create or replace function public.report_row_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if public.report_client_writes() then
    new.id := gen_random_uuid();
    new.created_by := auth.uid();
    if tg_table_name = 'report_template_sets' then
      new.status := 'collecting';
      new.analysis := null;
    end if;
    if tg_table_name in ('report_template_sets', 'report_template_sources') then
      new.created_at := now();
    end if;
  end if;
  return new;
end $$;

-- A set's status and analysis are the backend's and the AI proxy's.
create or replace function public.report_template_sets_before_update() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  new.id := old.id;
  new.org_id := old.org_id;
  new.created_by := old.created_by;
  new.created_at := old.created_at;
  if public.report_client_writes() then
    new.status := old.status;
    new.analysis := old.analysis;
  end if;
  return new;
end $$;

-- A version is written by `create_template_version`; clients may only archive it.
create or replace function public.report_templates_before_update() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if public.report_client_writes() and (
    row(new.id, new.org_id, new.set_id, new.name, new.report_kind, new.sections, new.version, new.replaces_id,
        new.master_source_id, new.created_by, new.created_at)
    is distinct from
    row(old.id, old.org_id, old.set_id, old.name, old.report_kind, old.sections, old.version, old.replaces_id,
        old.master_source_id, old.created_by, old.created_at)
    or not (new.status = old.status or (old.status = 'ready' and new.status = 'archived'))
  ) then
    raise exception 'a template version can only be archived' using errcode = '42501';
  end if;
  return new;
end $$;

create or replace function public.report_template_parts_before_update() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  new.id := old.id;
  new.template_id := old.template_id;
  new.created_by := old.created_by;
  return new;
end $$;

-- A new report is its writer's draft; a template it names must be one the writer may read.
create or replace function public.project_reports_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if public.report_client_writes() then
    new.id := gen_random_uuid();
    new.created_by := auth.uid();
    new.status := 'draft';
    new.published_at := null;
    new.ai_summary := null;
    new.created_at := now();
    if new.template_id is not null
       and not exists (select 1 from public.report_templates t where t.id = new.template_id) then
      raise exception 'the report names a template the writer cannot read' using errcode = '42501';
    end if;
  end if;
  new.updated_at := clock_timestamp();
  return new;
end $$;

-- Project, kind, author, template and publication never change from a client; the status moves
-- only between draft and in review (publishing is `publish_project_report`).
create or replace function public.project_reports_before_update() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if new.project_id is distinct from old.project_id then
    raise exception 'a report stays in its project' using errcode = '42501';
  end if;
  new.id := old.id;
  new.created_by := old.created_by;
  new.created_at := old.created_at;
  if public.report_client_writes() then
    new.report_type := old.report_type;
    new.template_id := old.template_id;
    new.published_at := old.published_at;
    new.ai_summary := old.ai_summary;
    if not (old.status in ('draft', 'in_review') and new.status in ('draft', 'in_review')) then
      new.status := old.status;
    end if;
  end if;
  new.updated_at := clock_timestamp();
  return new;
end $$;

create or replace function public.report_schedules_before_write() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if tg_op = 'INSERT' then
    new.id := gen_random_uuid();
    new.created_by := auth.uid();
  else
    new.id := old.id;
    new.project_id := old.project_id;
    new.cadence := old.cadence;
    new.created_by := old.created_by;
  end if;
  return new;
end $$;

drop trigger if exists report_template_sets_before_insert on public.report_template_sets;
create trigger report_template_sets_before_insert before insert on public.report_template_sets
  for each row execute function public.report_row_before_insert();
drop trigger if exists report_template_sets_before_update on public.report_template_sets;
create trigger report_template_sets_before_update before update on public.report_template_sets
  for each row execute function public.report_template_sets_before_update();
drop trigger if exists report_template_sources_before_insert on public.report_template_sources;
create trigger report_template_sources_before_insert before insert on public.report_template_sources
  for each row execute function public.report_row_before_insert();
drop trigger if exists report_templates_before_update on public.report_templates;
create trigger report_templates_before_update before update on public.report_templates
  for each row execute function public.report_templates_before_update();
drop trigger if exists report_template_parts_before_insert on public.report_template_parts;
create trigger report_template_parts_before_insert before insert on public.report_template_parts
  for each row execute function public.report_row_before_insert();
drop trigger if exists report_template_parts_before_update on public.report_template_parts;
create trigger report_template_parts_before_update before update on public.report_template_parts
  for each row execute function public.report_template_parts_before_update();
drop trigger if exists project_reports_before_insert on public.project_reports;
create trigger project_reports_before_insert before insert on public.project_reports
  for each row execute function public.project_reports_before_insert();
drop trigger if exists project_reports_before_update on public.project_reports;
create trigger project_reports_before_update before update on public.project_reports
  for each row execute function public.project_reports_before_update();
drop trigger if exists report_schedules_before_write on public.report_schedules;
create trigger report_schedules_before_write before insert or update on public.report_schedules
  for each row execute function public.report_schedules_before_write();

alter table public.report_template_sets enable row level security;
alter table public.report_template_sources enable row level security;
alter table public.report_templates enable row level security;
alter table public.report_template_parts enable row level security;
alter table public.project_reports enable row level security;
alter table public.report_schedules enable row level security;

drop policy if exists report_template_sets_manage on public.report_template_sets;
create policy report_template_sets_manage on public.report_template_sets for all to authenticated
  using (public.is_org_manager(org_id)) with check (public.is_org_manager(org_id));

-- Sample reports are the managers'; a version's format master is also read by the version's readers.
drop policy if exists report_template_sources_manage on public.report_template_sources;
create policy report_template_sources_manage on public.report_template_sources for all to authenticated
  using (exists (select 1 from public.report_template_sets s where s.id = set_id))
  with check (exists (select 1 from public.report_template_sets s where s.id = set_id));
drop policy if exists report_template_sources_master on public.report_template_sources;
create policy report_template_sources_master on public.report_template_sources for select to authenticated
  using (exists (select 1 from public.report_templates t where t.master_source_id = report_template_sources.id));

-- Managers see every version; members who are not guests see ready ones; a project's members
-- see the version a report of their project was made from.
drop policy if exists report_templates_read on public.report_templates;
create policy report_templates_read on public.report_templates for select to authenticated
  using (public.is_org_manager(org_id)
         or (status = 'ready' and public.org_role_of(org_id) = 'member')
         or exists (select 1 from public.project_reports r where r.template_id = report_templates.id));
drop policy if exists report_templates_archive on public.report_templates;
create policy report_templates_archive on public.report_templates for update to authenticated
  using (public.is_org_manager(org_id)) with check (public.is_org_manager(org_id));

drop policy if exists report_template_parts_read on public.report_template_parts;
create policy report_template_parts_read on public.report_template_parts for select to authenticated
  using (exists (select 1 from public.report_templates t where t.id = template_id));
drop policy if exists report_template_parts_manage on public.report_template_parts;
create policy report_template_parts_manage on public.report_template_parts for all to authenticated
  using (exists (select 1 from public.report_templates t where t.id = template_id and public.is_org_manager(t.org_id)))
  with check (exists (select 1 from public.report_templates t where t.id = template_id and public.is_org_manager(t.org_id)));

drop policy if exists project_reports_read on public.project_reports;
create policy project_reports_read on public.project_reports for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists project_reports_add on public.project_reports;
create policy project_reports_add on public.project_reports for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists project_reports_change on public.project_reports;
create policy project_reports_change on public.project_reports for update to authenticated
  using (status <> 'published' and public.has_project_permission(project_id, 'uploadSheets'))
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists project_reports_remove on public.project_reports;
create policy project_reports_remove on public.project_reports for delete to authenticated
  using (status = 'draft' and public.has_project_permission(project_id, 'uploadSheets')
         and (created_by = auth.uid() or public.project_role(project_id) = 'owner'));

drop policy if exists report_schedules_read on public.report_schedules;
create policy report_schedules_read on public.report_schedules for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists report_schedules_add on public.report_schedules;
create policy report_schedules_add on public.report_schedules for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists report_schedules_change on public.report_schedules;
create policy report_schedules_change on public.report_schedules for update to authenticated
  using (public.has_project_permission(project_id, 'uploadSheets'))
  with check (public.has_project_permission(project_id, 'uploadSheets'));

-- A new numbered version of a set, under the set's lock so that two saves never share a
-- number: the newest ready version is recorded as replaced, every other ready one archived,
-- and the set marked ready.
create or replace function public.create_template_version(
  p_org uuid, p_set uuid, p_name text, p_kind text, p_sections jsonb, p_master uuid default null
) returns public.report_templates
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_set public.report_template_sets;
  v_newest public.report_templates;
  v_row public.report_templates;
begin
  if jsonb_typeof(p_sections) is distinct from 'array' or jsonb_array_length(p_sections) = 0 then
    raise exception '최소 1개 섹션이 필요합니다' using errcode = '22023';
  end if;
  select * into v_set from public.report_template_sets where id = p_set and org_id = p_org for update;
  if not found or not public.is_org_manager(p_org) then
    raise exception 'only the organisation''s owners and admins save templates' using errcode = '42501';
  end if;
  if p_master is not null and not exists (select 1 from public.report_template_sources where id = p_master and set_id = p_set) then
    raise exception 'the format master is not a source of this set' using errcode = '22023';
  end if;
  select * into v_newest from public.report_templates where set_id = p_set order by version desc, created_at desc limit 1;
  insert into public.report_templates (org_id, set_id, name, report_kind, sections, version, status, replaces_id, master_source_id, created_by)
  values (p_org, p_set, btrim(p_name), btrim(coalesce(p_kind, '')), p_sections, coalesce(v_newest.version, 0) + 1, 'ready',
          case when v_newest.status = 'ready' then v_newest.id end, p_master, auth.uid())
  returning * into v_row;
  update public.report_templates set status = 'archived' where set_id = p_set and status = 'ready' and id <> v_row.id;
  update public.report_template_sets set status = 'ready' where id = p_set;
  return v_row;
end $$;

-- Sections appended to a version in one step: titles already present are skipped, the others
-- follow the highest order. Answers {merged, added}.
create or replace function public.append_template_sections(p_template uuid, p_sections jsonb) returns jsonb
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_template public.report_templates;
  v_titles text[];
  v_next integer;
  v_section jsonb;
  v_merged jsonb;
  v_added integer := 0;
begin
  if jsonb_typeof(p_sections) is distinct from 'array' then
    raise exception 'sections must be a list' using errcode = '22023';
  end if;
  select * into v_template from public.report_templates where id = p_template for update;
  if not found or not public.is_org_manager(v_template.org_id) then
    raise exception 'only the organisation''s owners and admins change templates' using errcode = '42501';
  end if;
  v_merged := v_template.sections;
  select coalesce(array_agg(s ->> 'title'), '{}') into v_titles from jsonb_array_elements(v_merged) s;
  select coalesce(max(case when jsonb_typeof(s -> 'order') = 'number' then (s ->> 'order')::numeric end), 0)::integer
    into v_next from jsonb_array_elements(v_merged) s;
  for v_section in select * from jsonb_array_elements(p_sections) loop
    if jsonb_typeof(v_section) <> 'object' or coalesce(v_section ->> 'title', '') = '' or (v_section ->> 'title') = any (v_titles) then
      continue;
    end if;
    v_next := v_next + 1;
    v_added := v_added + 1;
    v_titles := v_titles || (v_section ->> 'title');
    v_merged := v_merged || jsonb_build_array(v_section || jsonb_build_object('order', v_next));
  end loop;
  if v_added > 0 then
    update public.report_templates set sections = v_merged where id = p_template;
  end if;
  return jsonb_build_object('merged', v_merged, 'added', v_added);
end $$;

-- Publishing ends all editing; a template report goes out only with every section that is not
-- fixed text confirmed.
create or replace function public.publish_project_report(p_report uuid) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_report public.project_reports;
  v_open integer;
begin
  select * into v_report from public.project_reports where id = p_report for update;
  if not found or not public.has_project_permission(v_report.project_id, 'uploadSheets') then
    raise exception 'the report cannot be published by this user' using errcode = '42501';
  end if;
  if v_report.status = 'published' then
    raise exception 'the report is already published' using errcode = '55000';
  end if;
  if v_report.report_type = 'template' then
    select count(*) into v_open
      from jsonb_array_elements(case when jsonb_typeof(v_report.data -> 'filled') = 'array' then v_report.data -> 'filled' else '[]'::jsonb end) f
     where coalesce(f ->> 'kind', '') <> 'fixed' and (f -> 'confirmed') is distinct from 'true'::jsonb;
    if v_open > 0 then
      raise exception '확인되지 않은 섹션 %개가 있어 발행할 수 없습니다', v_open using errcode = '55000';
    end if;
  end if;
  update public.project_reports set status = 'published', published_at = now() where id = p_report;
end $$;

revoke all on public.report_template_sets, public.report_template_sources, public.report_templates,
  public.report_template_parts, public.project_reports, public.report_schedules from public, anon, authenticated;
grant select, insert, update, delete on public.report_template_sets, public.report_template_sources,
  public.report_template_parts, public.project_reports to authenticated;
grant select, update on public.report_templates to authenticated;
grant select, insert, update on public.report_schedules to authenticated;

revoke execute on function public.report_row_before_insert(), public.report_template_sets_before_update(),
  public.report_templates_before_update(), public.report_template_parts_before_update(),
  public.project_reports_before_insert(), public.project_reports_before_update(), public.report_schedules_before_write()
  from public, anon, authenticated;
revoke execute on function public.create_template_version(uuid, uuid, text, text, jsonb, uuid),
  public.append_template_sections(uuid, jsonb), public.publish_project_report(uuid) from public, anon;
grant execute on function public.create_template_version(uuid, uuid, text, text, jsonb, uuid),
  public.append_template_sections(uuid, jsonb), public.publish_project_report(uuid) to authenticated, service_role;
