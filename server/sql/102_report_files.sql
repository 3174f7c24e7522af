-- Report files in the "drawings" bucket: a template part's format master
-- ({org}/tplpart_{part}__{uuid}.{format}) and a report's edited image
-- ({project}/rptimg_{report}__{slot}__{uuid}.png|jpg). Each is reached through its row.

-- The part or report a file name belongs to, or null for any other name.
create or replace function public.report_file_owner(p_name text, p_prefix text) returns uuid
language sql immutable as $$
  select case when storage.filename(p_name) ~* ('^' || p_prefix || '_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}__')
              then (substr(storage.filename(p_name), char_length(p_prefix) + 2, 36))::uuid end
$$;

-- Asked by functions, not inline: inside a policy on storage.objects, a bare "name" in a
-- subquery would be the part's or template's own name column.
-- A part's file: read by whoever may read the part, written and removed by the managers of
-- the part's organisation, and only under that organisation's folder.
create or replace function public.template_part_file_writable(p_name text) returns boolean
language sql stable as $$
  select exists (
    select 1 from public.report_template_parts p
      join public.report_templates t on t.id = p.template_id
     where p.id = public.report_file_owner(p_name, 'tplpart')
       and t.org_id = public.drawing_project_of(p_name)
       and public.is_org_manager(t.org_id))
$$;

create or replace function public.template_part_file_readable(p_name text) returns boolean
language sql stable as $$
  select exists (
    select 1 from public.report_template_parts p
      join public.report_templates t on t.id = p.template_id
     where p.id = public.report_file_owner(p_name, 'tplpart') and t.org_id = public.drawing_project_of(p_name))
$$;

create or replace function public.report_image_readable(p_name text) returns boolean
language sql stable as $$
  select exists (
    select 1 from public.project_reports r
     where r.id = public.report_file_owner(p_name, 'rptimg') and r.project_id = public.drawing_project_of(p_name))
$$;

-- A report's image: written by the project's writers while the report is unpublished.
create or replace function public.report_image_writable(p_name text) returns boolean
language sql stable as $$
  select exists (
    select 1 from public.project_reports r
     where r.id = public.report_file_owner(p_name, 'rptimg')
       and r.project_id = public.drawing_project_of(p_name)
       and r.status <> 'published'
       and public.has_project_permission(r.project_id, 'uploadSheets'))
    and lower(storage.filename(p_name)) ~ '\.(png|jpg)$'
$$;

drop policy if exists drawings_template_part_read on storage.objects;
create policy drawings_template_part_read on storage.objects for select to authenticated
  using (bucket_id = 'drawings' and public.template_part_file_readable(name));
drop policy if exists drawings_template_part_create on storage.objects;
create policy drawings_template_part_create on storage.objects for insert to authenticated
  with check (bucket_id = 'drawings' and public.template_part_file_writable(name));
drop policy if exists drawings_template_part_remove on storage.objects;
create policy drawings_template_part_remove on storage.objects for delete to authenticated
  using (bucket_id = 'drawings' and public.template_part_file_writable(name));

drop policy if exists drawings_report_image_read on storage.objects;
create policy drawings_report_image_read on storage.objects for select to authenticated
  using (bucket_id = 'drawings' and public.report_image_readable(name));
drop policy if exists drawings_report_image_create on storage.objects;
create policy drawings_report_image_create on storage.objects for insert to authenticated
  with check (bucket_id = 'drawings' and public.report_image_writable(name));
drop policy if exists drawings_report_image_remove on storage.objects;
create policy drawings_report_image_remove on storage.objects for delete to authenticated
  using (bucket_id = 'drawings' and public.report_image_writable(name));

-- Files go with their rows: a deleted part or report takes its objects along.
create or replace function public.report_files_after_delete() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if tg_table_name = 'report_template_parts' then
    delete from storage.objects o where o.bucket_id = 'drawings' and o.name like '%/tplpart\_' || old.id::text || '\_\_%';
  else
    delete from storage.objects o where o.bucket_id = 'drawings' and o.name like old.project_id::text || '/rptimg\_' || old.id::text || '\_\_%';
  end if;
  return old;
end $$;

drop trigger if exists report_template_parts_files on public.report_template_parts;
create trigger report_template_parts_files after delete on public.report_template_parts
  for each row execute function public.report_files_after_delete();
drop trigger if exists project_reports_files on public.project_reports;
create trigger project_reports_files after delete on public.project_reports
  for each row execute function public.report_files_after_delete();

revoke execute on function public.report_files_after_delete() from public, anon, authenticated;
revoke execute on function public.report_file_owner(text, text), public.template_part_file_readable(text),
  public.template_part_file_writable(text), public.report_image_readable(text), public.report_image_writable(text)
  from public, anon;
grant execute on function public.report_file_owner(text, text), public.template_part_file_readable(text),
  public.template_part_file_writable(text), public.report_image_readable(text), public.report_image_writable(text)
  to authenticated, service_role;
