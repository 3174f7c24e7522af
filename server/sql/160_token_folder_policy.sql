-- A token reaches the owner's folders only where every project filed in them is granted to
-- its agent, so deleting or renaming a folder cannot reach into other projects (a deleted
-- folder un-files its projects). New folders are empty and so allowed. Sessions are not affected.

create or replace function public.folder_within_token_grants(p_folder uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select public.token_granted_projects() is null
      or not exists (select 1 from public.projects p
                      where p.folder_id = p_folder and not (p.id = any (public.token_granted_projects())))
$$;
revoke execute on function public.folder_within_token_grants(uuid) from public, anon;
grant execute on function public.folder_within_token_grants(uuid) to authenticated, service_role;

drop policy if exists token_granted_projects on public.project_folders;
create policy token_granted_projects on public.project_folders as restrictive for all to authenticated
  using ((select public.token_granted_projects()) is null or public.folder_within_token_grants(id))
  with check ((select public.token_granted_projects()) is null or public.folder_within_token_grants(id));
