-- The part or report a file name belongs to is read from its fixed prefix as plain text, never
-- by compiling the caller's text into a pattern, and lives in the storage schema, which no API
-- request reaches: the storage policies below are its only callers. ({org}/tplpart_{part}__…,
-- {project}/rptimg_{report}__…)
create or replace function storage.prefixed_owner_id(p_name text, p_prefix text) returns uuid
language sql immutable set search_path = pg_catalog as $$
  select case when starts_with(lower(f.name), lower(p_prefix) || '_')
               and substr(f.name, f.start, 36) ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
               and substr(f.name, f.start + 36, 2) = '__'
              then substr(f.name, f.start, 36)::uuid end
    from (select storage.filename(p_name) as name, char_length(p_prefix) + 2 as start) f
$$;
revoke execute on function storage.prefixed_owner_id(text, text) from public, anon;
grant execute on function storage.prefixed_owner_id(text, text) to authenticated, service_role;

create or replace function public.template_part_file_writable(p_name text) returns boolean
language sql stable as $$
  select exists (
    select 1 from public.report_template_parts p
      join public.report_templates t on t.id = p.template_id
     where p.id = storage.prefixed_owner_id(p_name, 'tplpart')
       and t.org_id = public.drawing_project_of(p_name)
       and public.is_org_manager(t.org_id))
$$;

create or replace function public.template_part_file_readable(p_name text) returns boolean
language sql stable as $$
  select exists (
    select 1 from public.report_template_parts p
      join public.report_templates t on t.id = p.template_id
     where p.id = storage.prefixed_owner_id(p_name, 'tplpart') and t.org_id = public.drawing_project_of(p_name))
$$;

create or replace function public.report_image_readable(p_name text) returns boolean
language sql stable as $$
  select exists (
    select 1 from public.project_reports r
     where r.id = storage.prefixed_owner_id(p_name, 'rptimg') and r.project_id = public.drawing_project_of(p_name))
$$;

create or replace function public.report_image_writable(p_name text) returns boolean
language sql stable as $$
  select exists (
    select 1 from public.project_reports r
     where r.id = storage.prefixed_owner_id(p_name, 'rptimg')
       and r.project_id = public.drawing_project_of(p_name)
       and r.status <> 'published'
       and public.has_project_permission(r.project_id, 'uploadSheets'))
    and lower(storage.filename(p_name)) ~ '\.(png|jpg)$'
$$;

drop function if exists public.report_file_owner(text, text);
