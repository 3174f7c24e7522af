-- The base of projects and their members: who owns a project and which role each member
-- holds. Later migrations add the projects' own columns and grant their updates.

create table if not exists public.projects (
  id uuid primary key default gen_random_uuid(),
  name text not null,
  org_id uuid references public.orgs (id) on delete set null,
  owner_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index if not exists projects_owner on public.projects (owner_id);
create index if not exists projects_org on public.projects (org_id);

create table if not exists public.project_members (
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  role text not null default 'viewer' check (role in ('owner', 'editor', 'reviewer', 'viewer')),
  status text not null default 'active' check (status in ('active', 'invited')),
  invited_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  primary key (project_id, user_id)
);
create index if not exists project_members_user on public.project_members (user_id);

-- The one place that decides what a project role may do; the web client's
-- PROJECT_PERMISSIONS holds the same matrix.
create or replace function public.project_role_allows(p_role text, p_permission text) returns boolean
language sql immutable as $$
  select coalesce(p_role = any (case p_permission
    when 'manageMembers' then array['owner']
    when 'deleteProject' then array['owner']
    when 'editSettings' then array['owner']
    when 'uploadSheets' then array['owner', 'editor']
    when 'editMarkup' then array['owner', 'editor', 'reviewer']
    when 'comment' then array['owner', 'editor', 'reviewer']
    when 'view' then array['owner', 'editor', 'reviewer', 'viewer']
    when 'uploadDocuments' then array['owner', 'editor', 'reviewer']
  end), false)
$$;

-- The caller's role in a project: "owner" for the project's owner, else the role of an
-- active membership, else null (no access).
create or replace function public.project_role(p_project uuid) returns text
language sql stable security definer set search_path = public, pg_temp as $$
  select case
    when exists (select 1 from public.projects p where p.id = p_project and p.owner_id = auth.uid()) then 'owner'
    else (select m.role from public.project_members m
          where m.project_id = p_project and m.user_id = auth.uid() and m.status = 'active')
  end
$$;

create or replace function public.has_project_permission(p_project uuid, p_permission text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select public.project_role_allows(public.project_role(p_project), p_permission)
$$;

create or replace function public.projects_before_write() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if tg_op = 'INSERT' then
    new.id := gen_random_uuid();
    new.owner_id := coalesce(auth.uid(), new.owner_id);
    new.created_at := now();
  else
    new.id := old.id;
    new.created_at := old.created_at;
  end if;
  new.updated_at := now();
  return new;
end $$;

create or replace function public.projects_after_insert() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  insert into public.project_members (project_id, user_id, role, status, invited_by)
    values (new.id, new.owner_id, 'owner', 'active', null)
    on conflict (project_id, user_id) do update set role = 'owner', status = 'active';
  return null;
end $$;

create or replace function public.project_members_before_write() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if tg_op = 'INSERT' then
    new.invited_by := coalesce(auth.uid(), new.invited_by);
    new.created_at := now();
  else
    new.project_id := old.project_id;
    new.user_id := old.user_id;
    new.invited_by := old.invited_by;
    new.created_at := old.created_at;
  end if;
  return new;
end $$;

drop trigger if exists projects_before_write on public.projects;
create trigger projects_before_write before insert or update on public.projects
  for each row execute function public.projects_before_write();
drop trigger if exists projects_after_insert on public.projects;
create trigger projects_after_insert after insert on public.projects
  for each row execute function public.projects_after_insert();
drop trigger if exists project_members_before_write on public.project_members;
create trigger project_members_before_write before insert or update on public.project_members
  for each row execute function public.project_members_before_write();

alter table public.projects enable row level security;
alter table public.project_members enable row level security;

drop policy if exists projects_read on public.projects;
-- owner_id is compared directly so that an insert can return the row it just made.
create policy projects_read on public.projects for select to authenticated
  using (owner_id = auth.uid() or public.project_role(id) is not null);

drop policy if exists projects_create on public.projects;
create policy projects_create on public.projects for insert to authenticated
  with check (owner_id = auth.uid() and (org_id is null or public.org_role_of(org_id) is not null));

drop policy if exists projects_edit on public.projects;
create policy projects_edit on public.projects for update to authenticated
  using (public.has_project_permission(id, 'editSettings'));

drop policy if exists projects_delete on public.projects;
create policy projects_delete on public.projects for delete to authenticated
  using (public.has_project_permission(id, 'deleteProject'));

-- The owner's own row is fixed: ownership is the project's owner_id.
create or replace function public.is_project_owner_row(p_project uuid, p_user uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from public.projects p where p.id = p_project and p.owner_id = p_user)
$$;

drop policy if exists project_members_read on public.project_members;
create policy project_members_read on public.project_members for select to authenticated
  using (public.project_role(project_id) is not null);

drop policy if exists project_members_add on public.project_members;
create policy project_members_add on public.project_members for insert to authenticated
  with check (public.has_project_permission(project_id, 'manageMembers') and role <> 'owner');

drop policy if exists project_members_change on public.project_members;
create policy project_members_change on public.project_members for update to authenticated
  using (public.has_project_permission(project_id, 'manageMembers')
         and not public.is_project_owner_row(project_id, user_id))
  with check (role <> 'owner');

drop policy if exists project_members_remove on public.project_members;
create policy project_members_remove on public.project_members for delete to authenticated
  using ((user_id = auth.uid() or public.has_project_permission(project_id, 'manageMembers'))
         and not public.is_project_owner_row(project_id, user_id));

revoke all on public.projects, public.project_members from anon, authenticated;
grant select, insert, delete on public.projects to authenticated;
grant update (name) on public.projects to authenticated;
grant select, insert, delete on public.project_members to authenticated;
grant update (role, status) on public.project_members to authenticated;
grant all on public.projects, public.project_members to service_role;

create or replace function public.move_project_to_org(p_project uuid, p_org uuid) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if auth.uid() is null then
    raise exception '로그인이 필요합니다' using errcode = '28000';
  end if;
  if not exists (select 1 from public.projects where id = p_project and owner_id = auth.uid()) then
    raise exception '프로젝트 소유자만 조직을 옮길 수 있습니다' using errcode = '42501';
  end if;
  if p_org is not null and public.org_role_of(p_org) is null then
    raise exception '속한 조직으로만 옮길 수 있습니다' using errcode = '42501';
  end if;
  update public.projects set org_id = p_org where id = p_project;
end $$;

revoke all on function public.move_project_to_org(uuid, uuid) from public, anon;
grant execute on function public.move_project_to_org(uuid, uuid) to authenticated, service_role;
grant execute on function public.project_role(uuid), public.has_project_permission(uuid, text),
  public.project_role_allows(text, text) to authenticated, service_role;
