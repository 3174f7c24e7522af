-- Uploads through URLs the server signed for its own grants: an upload slot of "upload-scan"
-- and a guest link's file. The grant must still hold when the file arrives, not only when the
-- URL was signed. Any other name has no such grant and is left to the policies.
create or replace function storage.signed_upload_open(p_bucket text, p_name text, p_user uuid)
returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select case
    when p_bucket <> 'drawings' then true
    when p_name like 'quarantine/%' then exists (
      select 1 from public.upload_quarantine q
        join public.sheets s on s.id = q.sheet_id
        join public.projects p on p.id = s.project_id
       where q.path = p_name and q.user_id = p_user and s.locked_at is null
         and public.project_role_allows(
               case when p.owner_id = p_user then 'owner'
                    else (select m.role from public.project_members m
                           where m.project_id = p.id and m.user_id = p_user and m.status = 'active') end,
               'uploadSheets'))
    when exists (select 1 from public.external_upload_grants g where g.storage_path = p_name) then exists (
      select 1 from public.external_upload_grants g
        join public.external_tokens t on t.id = g.token_id
       where g.storage_path = p_name and g.attached_at is null and g.swept_at is null
         and t.revoked_at is null and t.expires_at > now() and t.responded_at is null)
    else true
  end
$$;
revoke execute on function storage.signed_upload_open(text, text, uuid) from public, anon, authenticated;
grant execute on function storage.signed_upload_open(text, text, uuid) to service_role;

-- A locked version's thumbnail stays what it was when the version was locked.
create or replace function public.sheet_thumbnail_writable(p_name text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (
    select 1 from public.sheets s
    where s.id = public.drawing_sheet_of(p_name, 'thumb')
      and s.project_id = public.drawing_project_of(p_name)
      and s.locked_at is null
      and public.has_project_permission(s.project_id, 'uploadSheets'))
$$;

-- A signed-in member's photo row names files that member uploaded; guests' rows come through
-- their link's procedure, which checked its own grant.
create or replace function public.issue_photos_objects_check() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if auth.role() = 'authenticated' and exists (
       select 1 from unnest(array[new.storage_path, new.inline_path]) as path(name)
        where path.name is not null and not exists (
          select 1 from storage.objects o
           where o.bucket_id = 'drawings' and o.name = path.name and o.owner = auth.uid())) then
    raise exception 'a photo row names only files its author uploaded' using errcode = '42501';
  end if;
  return new;
end $$;
drop trigger if exists issue_photos_objects_check on public.issue_photos;
create trigger issue_photos_objects_check before insert on public.issue_photos
  for each row execute function public.issue_photos_objects_check();
revoke execute on function public.issue_photos_objects_check() from public, anon, authenticated;

-- Files another photo row still names stay.
create or replace function public.issue_photos_after_delete() returns trigger
language plpgsql security definer set search_path = public, storage, pg_temp as $$
begin
  delete from storage.objects o
   where o.bucket_id = 'drawings' and o.name in (old.storage_path, old.inline_path)
     and not exists (select 1 from public.issue_photos p
                      where p.storage_path = o.name or p.inline_path = o.name);
  return null;
end $$;

-- Child rows take their project from their parent; a client that sends one is not refused.
grant insert (project_id) on public.issue_photos, public.issue_comments, public.rfi_comments,
  public.submittal_comments to authenticated;
