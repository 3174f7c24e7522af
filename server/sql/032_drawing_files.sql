-- Who may read and write the drawing files in the bucket "drawings", the quarantine that
-- uploads pass through before the scan, and the upkeep of abandoned uploads.

-- The project of an object name: its first folder when that is a UUID, else null (and every
-- policy below then refuses, without an error).
create or replace function public.drawing_project_of(p_name text) returns uuid
language sql immutable as $$
  select case when (storage.foldername(p_name))[1] ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
              then ((storage.foldername(p_name))[1])::uuid end
$$;

-- The version whose file (kind 'file') or thumbnail (kind 'thumb') the name is, or null.
create or replace function public.drawing_sheet_of(p_name text, p_kind text) returns uuid
language sql immutable as $$
  select case
    when p_kind = 'file' and storage.filename(p_name) ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}__v[0-9]+\.pdf$'
      then (split_part(storage.filename(p_name), '__v', 1))::uuid
    when p_kind = 'thumb' and storage.filename(p_name) ~* '^thumb_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.jpg$'
      then (substr(storage.filename(p_name), 7, 36))::uuid
  end
$$;

-- A clean, unlocked PDF version whose file has this name: the editor's save and the markup
-- bake may rewrite it.
create or replace function public.sheet_file_rewritable(p_name text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (
    select 1 from public.sheets s
    where s.id = public.drawing_sheet_of(p_name, 'file')
      and s.project_id = public.drawing_project_of(p_name)
      and s.storage_path = p_name and s.scan_status = 'clean' and s.locked_at is null
      and s.file_type = 'pdf'
      and public.has_project_permission(s.project_id, 'uploadSheets'))
$$;

create or replace function public.sheet_thumbnail_writable(p_name text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (
    select 1 from public.sheets s
    where s.id = public.drawing_sheet_of(p_name, 'thumb')
      and s.project_id = public.drawing_project_of(p_name)
      and public.has_project_permission(s.project_id, 'uploadSheets'))
$$;

-- A version's file or thumbnail that no current, locked version needs: a failed upload's
-- compensation may remove it.
create or replace function public.sheet_object_removable(p_name text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select public.has_project_permission(public.drawing_project_of(p_name), 'uploadSheets')
     and not exists (
       select 1 from public.sheets s
       where s.id = coalesce(public.drawing_sheet_of(p_name, 'file'), public.drawing_sheet_of(p_name, 'thumb'))
         and (s.is_current or s.locked_at is not null))
$$;

create or replace function public.is_sheet_object(p_name text) returns boolean
language sql immutable as $$
  select public.drawing_project_of(p_name) is not null
     and coalesce(public.drawing_sheet_of(p_name, 'file'), public.drawing_sheet_of(p_name, 'thumb')) is not null
$$;

drop policy if exists drawings_sheet_read on storage.objects;
create policy drawings_sheet_read on storage.objects for select to authenticated
  using (bucket_id = 'drawings' and public.is_sheet_object(name)
         and public.has_project_permission(public.drawing_project_of(name), 'view'));

-- Version files are created only by the server's promote; clients create thumbnails. An
-- upsert proposes an insert too, so a rewritable file passes here and then conflicts.
drop policy if exists drawings_thumbnail_create on storage.objects;
create policy drawings_thumbnail_create on storage.objects for insert to authenticated
  with check (bucket_id = 'drawings' and (public.sheet_thumbnail_writable(name) or public.sheet_file_rewritable(name)));

drop policy if exists drawings_sheet_rewrite on storage.objects;
create policy drawings_sheet_rewrite on storage.objects for update to authenticated
  using (bucket_id = 'drawings' and (public.sheet_file_rewritable(name) or public.sheet_thumbnail_writable(name)))
  with check (bucket_id = 'drawings' and (public.sheet_file_rewritable(name) or public.sheet_thumbnail_writable(name)));

drop policy if exists drawings_sheet_remove on storage.objects;
create policy drawings_sheet_remove on storage.objects for delete to authenticated
  using (bucket_id = 'drawings' and public.is_sheet_object(name) and public.sheet_object_removable(name));

grant execute on function public.drawing_project_of(text), public.drawing_sheet_of(text, text),
  public.is_sheet_object(text), public.sheet_file_rewritable(text), public.sheet_thumbnail_writable(text),
  public.sheet_object_removable(text) to authenticated, service_role;

-- One upload slot per version: the signed URL of "upload-scan" authorize may write its
-- quarantine name once; promote finds the caller's slot itself.
create table if not exists public.upload_quarantine (
  sheet_id uuid not null references public.sheets (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  path text not null unique check (path like 'quarantine/%'),
  received_at timestamptz,
  created_at timestamptz not null default now(),
  primary key (sheet_id, path)
);
alter table public.upload_quarantine enable row level security;
revoke all on public.upload_quarantine from public, anon, authenticated;
grant all on public.upload_quarantine to service_role;

create or replace function storage.quarantine_write_once() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if new.bucket_id = 'drawings' and new.name like 'quarantine/%' then
    update public.upload_quarantine set received_at = now()
      where path = new.name and received_at is null;
    if not found then
      raise exception 'This upload URL was already used or has been withdrawn' using errcode = '42501';
    end if;
  end if;
  return new;
end $$;
drop trigger if exists objects_quarantine_write_once on storage.objects;
create trigger objects_quarantine_write_once before insert on storage.objects
  for each row execute function storage.quarantine_write_once();

-- A version's quarantine objects go with it.
create or replace function public.upload_quarantine_after_delete() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  delete from storage.objects where bucket_id = 'drawings' and name = old.path;
  return null;
end $$;
drop trigger if exists upload_quarantine_after_delete on public.upload_quarantine;
create trigger upload_quarantine_after_delete after delete on public.upload_quarantine
  for each row execute function public.upload_quarantine_after_delete();

-- Files of removed objects are unlinked by the server as soon as the removal commits.
create or replace function storage.announce_retired_files() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
begin
  perform pg_notify('storage_retired', '');
  return null;
end $$;
drop trigger if exists retired_files_announce on storage.retired_files;
create trigger retired_files_announce after insert on storage.retired_files
  for each statement execute function storage.announce_retired_files();

-- The daily upkeep: quarantine uploads and file-less versions left by closed tabs.
create or replace function public.sweep_abandoned_uploads(p_age interval default interval '1 day') returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  delete from public.upload_quarantine where created_at < now() - p_age;
  delete from storage.objects
   where bucket_id = 'drawings' and name like 'quarantine/%' and created_at < now() - p_age;
  delete from public.sheets
   where storage_path is null and is_current = false and locked_at is null and created_at < now() - p_age;
end $$;
revoke all on function public.sweep_abandoned_uploads(interval) from public, anon, authenticated;
grant execute on function public.sweep_abandoned_uploads(interval) to service_role;
