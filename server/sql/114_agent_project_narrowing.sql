-- A call made with an API token reaches only the projects its agent was granted: the role and
-- project-set helpers behind the read policies answer nothing for the others, own ones included.

create or replace function public.token_allows_project(p_project uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select coalesce(auth.jwt() ->> 'agent_id', '') = ''
      or exists (select 1 from public.agent_project_grants g
                  where g.agent_id::text = auth.jwt() ->> 'agent_id' and g.owner_id = auth.uid()
                    and g.project_id = p_project)
$$;

create or replace function public.project_role(p_project uuid) returns text
language sql stable security definer set search_path = public, pg_temp as $$
  select case
    when not public.token_allows_project(p_project) then null
    when exists (select 1 from public.projects p where p.id = p_project and p.owner_id = auth.uid()) then 'owner'
    else (select m.role from public.project_members m
          where m.project_id = p_project and m.user_id = auth.uid() and m.status = 'active')
  end
$$;

create or replace function public.my_project_ids(p_permission text) returns setof uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select p.id from public.projects p
   where p.owner_id = auth.uid() and public.project_role_allows('owner', p_permission)
     and public.token_allows_project(p.id)
  union
  select m.project_id from public.project_members m
   where m.user_id = auth.uid() and m.status = 'active' and public.project_role_allows(m.role, p_permission)
     and public.token_allows_project(m.project_id)
$$;

drop policy if exists projects_read on public.projects;
-- owner_id is compared directly so that an insert can return the row it just made.
create policy projects_read on public.projects for select to authenticated
  using ((owner_id = auth.uid() and public.token_allows_project(id)) or public.project_role(id) is not null);

revoke execute on function public.token_allows_project(uuid) from public, anon;
grant execute on function public.token_allows_project(uuid) to authenticated, service_role;
